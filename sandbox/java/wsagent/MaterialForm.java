package wsagent;

import org.apache.axis.description.TypeDesc;

/** The action form of the synchronisation commands (login, select, get). */
public class MaterialForm {
    // Arrays are bean properties, not public fields: Axis writes a public array
    // field as repeated elements instead of one encoded array.
    MaterialVO[] materialVOArray;
    public String methodName, uploadTimeBegin, uploadTimeEnd, userId, dataClassCode;
    public boolean success;
    public String password;

    private static final TypeDesc DESC = Wire.describe(MaterialForm.class, "MaterialForm",
            "materialVOArray", Wire.type("ArrayOf_MaterialVO"), "methodName", Wire.STRING,
            "uploadTimeBegin", Wire.STRING, "uploadTimeEnd", Wire.STRING, "userId", Wire.STRING,
            "dataClassCode", Wire.STRING, "success", Wire.BOOLEAN, "password", Wire.STRING);

    public MaterialVO[] getMaterialVOArray() {
        return materialVOArray;
    }

    public void setMaterialVOArray(MaterialVO[] value) {
        materialVOArray = value;
    }

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
