package wsagent;

import org.apache.axis.description.TypeDesc;

/** A product version as the update service describes it. */
public class PVSVO {
    public String currentVersion;
    public int fileSize;
    public boolean needUpdate;
    public String objectStatus, path, productDesc, productId, productName, productStatus,
            releaseDate;
    // Arrays are bean properties, not public fields: Axis writes a public array
    // field as repeated elements instead of one encoded array.
    Object[] serverList;

    private static final TypeDesc DESC = Wire.describe(PVSVO.class, "PVSVO",
            "currentVersion", Wire.STRING, "fileSize", Wire.INT, "needUpdate", Wire.BOOLEAN,
            "objectStatus", Wire.STRING, "path", Wire.STRING, "productDesc", Wire.STRING,
            "productId", Wire.STRING, "productName", Wire.STRING, "productStatus", Wire.STRING,
            "releaseDate", Wire.STRING, "serverList", Wire.serviceType("ArrayOf_tns4_anyType"));

    public Object[] getServerList() {
        return serverList;
    }

    public void setServerList(Object[] value) {
        serverList = value;
    }

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
