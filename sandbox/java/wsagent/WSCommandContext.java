package wsagent;

import org.apache.axis.description.TypeDesc;

/** The command envelope: the command's name and its action form of any remotable type. */
public class WSCommandContext {
    public Object actionForm;
    public String commandName;
    public String event;
    public long executeTime;
    public int target;
    public String txDsName;
    public boolean usertrans;

    private static final TypeDesc DESC = Wire.describe(WSCommandContext.class, "WSCommandContext",
            "actionForm", Wire.ANY, "commandName", Wire.STRING, "event", Wire.STRING,
            "executeTime", Wire.LONG, "target", Wire.INT, "txDsName", Wire.STRING,
            "usertrans", Wire.BOOLEAN);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
