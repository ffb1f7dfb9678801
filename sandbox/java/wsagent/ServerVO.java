package wsagent;

import org.apache.axis.description.TypeDesc;

/** A download server named in a product version. */
public class ServerVO {
    public String serverAddress, serverPort, serverStatus;

    private static final TypeDesc DESC = Wire.describe(ServerVO.class, "ServerVO",
            "serverAddress", Wire.STRING, "serverPort", Wire.STRING, "serverStatus", Wire.STRING);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
