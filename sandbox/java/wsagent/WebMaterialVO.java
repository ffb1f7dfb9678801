package wsagent;

import org.apache.axis.description.TypeDesc;

/** A material answer of the web channel; registered so that replies may carry it. */
public class WebMaterialVO {
    public String data, errorMessage;
    public boolean result;

    private static final TypeDesc DESC = Wire.describe(WebMaterialVO.class, "WebMaterialVO",
            "data", Wire.STRING, "errorMessage", Wire.STRING, "result", Wire.BOOLEAN);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
