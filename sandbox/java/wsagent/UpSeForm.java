package wsagent;

import org.apache.axis.description.TypeDesc;

/** The action form of the version check. */
public class UpSeForm {
    public String action, errorCode, errorDesc, productId;
    public PVSVO pvsVo;
    public String versionInfo;

    private static final TypeDesc DESC = Wire.describe(UpSeForm.class, "UpSeForm",
            "action", Wire.STRING, "errorCode", Wire.STRING, "errorDesc", Wire.STRING,
            "productId", Wire.STRING, "pvsVo", Wire.type("PVSVO"), "versionInfo", Wire.STRING);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
