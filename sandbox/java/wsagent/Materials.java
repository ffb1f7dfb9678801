package wsagent;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;

import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;

/** Material and dictionary texts: their encodings, and the index fields read from a material. */
final class Materials {
    private static final Pattern DECLARED_ENCODING =
            Pattern.compile("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9_.\\-]+)[\"']");

    /** Data class and index name of each material type. */
    private static final Map<String, String[]> TYPES = new HashMap<>();

    static {
        String[][] types = {
            {"SB001", "01", "营业税纳税解缴申报表"}, {"SB002", "01", "资源税纳税申报表"},
            {"SB003", "01", "城市维护建设税教育费附加申报表"}, {"SB004", "01", "印花税纳税申报表"},
            {"SB005", "01", "企业所得税纳税预缴申报表"},
            {"SB006", "01", "事业单位、社会团体、民办非企业单位企业所得税纳税申报表"},
            {"SB007", "01", "个人所得税扣缴义务人报表表汇总"},
            {"SB008", "01", "水利建设基金帮困基金文化事业建设费缴费申报表"},
            {"SB009", "01", "房产税纳税申报表"}, {"SB010", "01", "车船使用税纳税申报表"},
            {"SB011", "01", "城镇土地使用税纳税申报表"}, {"SB013", "01", "城市房地产税纳税申报表"},
            {"SB014", "01", "土地增值税纳税申报表"}, {"SB016", "01", "企业所得税年度纳税申报表"},
            {"SB027", "01", "车船使用牌照税纳税申报表"}, {"SHB01", "04", "社会保险费缴费申报表"},
            {"CW001", "02", "资产负债表类"}, {"CW002", "02", "利润及利润分配表类"},
            {"CW003", "02", "现金流量表类"}, {"GS001", "03", "个人所得税代扣代缴明细信息查询"},
        };
        for (String[] t : types) TYPES.put(t[0], new String[] {t[1], t[2]});
    }

    private Materials() {}

    /** The encoding named by a text's XML declaration; UTF-8 when it names none. */
    static Charset declaredCharset(String text) {
        Matcher m = DECLARED_ENCODING.matcher(text);
        if (m.find()) {
            try {
                return Charset.forName(m.group(1));
            } catch (RuntimeException e) {
                // an unknown encoding name: the bytes are written as UTF-8
            }
        }
        return StandardCharsets.UTF_8;
    }

    /**
     * A text as bytes in the encoding its declaration names; characters that
     * encoding lacks become character references, as an XML writer does.
     */
    static byte[] encode(String text) {
        Charset charset = declaredCharset(text);
        CharsetEncoder encoder = charset.newEncoder();
        StringBuilder out = new StringBuilder(text.length());
        text.codePoints().forEach(cp -> {
            String ch = new String(Character.toChars(cp));
            out.append(encoder.canEncode(ch) ? ch : "&#" + cp + ";");
        });
        return out.toString().getBytes(charset);
    }

    /** A stored file as text, read in the encoding it declares. */
    static String readText(Path file) throws IOException {
        byte[] bytes = Files.readAllBytes(file);
        String head = new String(bytes, 0, Math.min(bytes.length, 200), StandardCharsets.ISO_8859_1);
        return new String(bytes, declaredCharset(head));
    }

    /** Parses a text without network access, DTDs or entity expansion. */
    static Document parse(String text) throws Exception {
        DocumentBuilderFactory f = DocumentBuilderFactory.newInstance();
        f.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
        f.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
        f.setExpandEntityReferences(false);
        f.setNamespaceAware(false);
        DocumentBuilder b = f.newDocumentBuilder();
        b.setErrorHandler(null);
        // The text is already characters: parse it as UTF-8 bytes whatever it declares.
        String body = text.replaceFirst("^\\s*<\\?xml[^>]*\\?>", "");
        return b.parse(new ByteArrayInputStream(body.getBytes(StandardCharsets.UTF_8)));
    }

    static Element child(Node parent, String name) {
        if (parent == null) return null;
        for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling())
            if (n instanceof Element && n.getNodeName().equals(name)) return (Element) n;
        return null;
    }

    static String text(Node parent, String... path) {
        Node n = parent;
        for (String p : path) n = child(n, p);
        return n == null ? "" : n.getTextContent().trim();
    }

    /** The version of a dictionary file: the text of its root's version child. */
    static String dictionaryVersion(Path file) throws Exception {
        return text(parse(readText(file)).getDocumentElement(), "version");
    }

    /**
     * The index fields of a material text. The summary (Abstract) comes first;
     * the form content fills what a summary layout does not carry.
     */
    static MaterialVO index(String text) throws Exception {
        Element root = parse(text).getDocumentElement();
        Element summary = child(root, "Abstract");
        Element head = child(summary, "MainTable");
        Element form = child(child(root, "UploadDataContent"), "MainTable");
        MaterialVO m = new MaterialVO();
        m.materialTypeCode = root.getNodeName();
        String[] type = TYPES.get(m.materialTypeCode);
        m.materialId = first(text(head, "MaterialId"), text(summary, "MaterialId"));
        m.dataClassCode = first(text(head, "DataClassCode"), text(summary, "DataClassCode"),
                type == null ? "" : type[0]);
        m.materialTypeName = type == null ? m.materialTypeCode : type[1];
        m.userId = first(text(head, "UserId"), text(summary, "UserId"));
        m.bankCode = first(text(head, "BankCode"), text(summary, "BankCode"));
        m.bankAccount = first(text(head, "BankAccount"), text(summary, "BankAccount"));
        m.taxTermBegin = first(text(summary, "TaxTermBegin"), text(form, "TaxTermBegin"),
                text(summary, "DetailTable", "Detail", "TaxTermBegin"));
        m.taxTermEnd = first(text(summary, "TaxTermEnd"), text(form, "TaxTermEnd"),
                text(summary, "DetailTable", "Detail", "TaxTermEnd"));
        m.taxFinal = first(text(summary, "TaxFinal"), text(summary, "TaxPay"), summedTaxFinal(summary));
        m.declareDate = text(form, "DeclareDate");
        m.version = text(root, "version", "self");
        return m;
    }

    /** The amount payable of a summary with tax lines: the sum of its lines, "0.00". */
    private static String summedTaxFinal(Element summary) {
        Element lines = child(summary, "DetailTable");
        if (lines == null) return "";
        BigDecimal sum = BigDecimal.ZERO;
        for (Node n = lines.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (!(n instanceof Element)) continue;
            String v = text(n, "TaxFinal");
            if (v.isEmpty()) continue;
            try {
                sum = sum.add(new BigDecimal(v));
            } catch (NumberFormatException e) {
                // a line without a readable amount adds nothing
            }
        }
        return sum.setScale(2, RoundingMode.HALF_UP).toPlainString();
    }

    private static String first(String... values) {
        for (String v : values)
            if (v != null && !v.isEmpty()) return v;
        return "";
    }
}
