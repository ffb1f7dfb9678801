package wsagent;

import org.apache.axis.description.TypeDesc;

/** The action form of an upload: the material texts and the server's answer. */
public class InfomationVO {
    // Arrays are bean properties, not public fields: Axis writes a public array
    // field as repeated elements instead of one encoded array.
    String[] dataArray;
    public String dealMsg, result;
    public boolean success;
    public String transType, password, userId;

    private static final TypeDesc DESC = Wire.describe(InfomationVO.class, "InfomationVO",
            "dataArray", Wire.serviceType("ArrayOf_tns2_string"), "dealMsg", Wire.STRING, "result", Wire.STRING,
            "success", Wire.BOOLEAN, "transType", Wire.STRING, "password", Wire.STRING,
            "userId", Wire.STRING);

    public String[] getDataArray() {
        return dataArray;
    }

    public void setDataArray(String[] value) {
        dataArray = value;
    }

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
