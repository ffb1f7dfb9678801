package wsagent;

import javax.xml.namespace.QName;

import org.apache.axis.description.ElementDesc;
import org.apache.axis.description.TypeDesc;

/** Wire descriptions of the remotable types: their names and their fields in wire order. */
final class Wire {
    static final String NS = "urn:WSAgent";
    static final String XSD = "http://www.w3.org/2001/XMLSchema";

    static final QName STRING = new QName(XSD, "string");
    static final QName BOOLEAN = new QName(XSD, "boolean");
    static final QName INT = new QName(XSD, "int");
    static final QName LONG = new QName(XSD, "long");
    static final QName ANY = new QName(XSD, "anyType");

    private Wire() {}

    static QName type(String name) {
        return new QName(NS, name);
    }

    /** A type in the namespace of the service's own address. */
    static QName serviceType(String name) {
        return new QName(Main.serviceUri(), name);
    }

    /**
     * A type description from pairs of field name and XML type, in wire order.
     */
    static TypeDesc describe(Class<?> cls, String typeName, Object... fields) {
        TypeDesc desc = new TypeDesc(cls, true);
        desc.setXmlType(type(typeName));
        for (int i = 0; i < fields.length; i += 2) {
            ElementDesc e = new ElementDesc();
            e.setFieldName((String) fields[i]);
            e.setXmlName(new QName("", (String) fields[i]));
            QName t = (QName) fields[i + 1];
            e.setXmlType(t);
            e.setNillable(!(t.equals(BOOLEAN) || t.equals(INT) || t.equals(LONG)));
            desc.addFieldDesc(e);
        }
        return desc;
    }
}
