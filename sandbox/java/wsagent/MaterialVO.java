package wsagent;

import org.apache.axis.description.TypeDesc;

/** One material or dictionary: its index fields, and its text when it is fetched. */
public class MaterialVO {
    public boolean flag;
    public String materialId, dataClassCode, materialTypeCode, materialTypeName, fileName,
            taxTermBegin, taxTermEnd, taxFinal, taxStutasCode, taxStutasName, userId, bankCode,
            bankAccount, declareDate, occurTime, version, content, status;

    private static final TypeDesc DESC = Wire.describe(MaterialVO.class, "MaterialVO",
            "flag", Wire.BOOLEAN, "materialId", Wire.STRING, "dataClassCode", Wire.STRING,
            "materialTypeCode", Wire.STRING, "materialTypeName", Wire.STRING,
            "fileName", Wire.STRING, "taxTermBegin", Wire.STRING, "taxTermEnd", Wire.STRING,
            "taxFinal", Wire.STRING, "taxStutasCode", Wire.STRING, "taxStutasName", Wire.STRING,
            "userId", Wire.STRING, "bankCode", Wire.STRING, "bankAccount", Wire.STRING,
            "declareDate", Wire.STRING, "occurTime", Wire.STRING, "version", Wire.STRING,
            "content", Wire.STRING, "status", Wire.STRING);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
