package wsagent;

import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardOpenOption;
import java.time.LocalDateTime;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.apache.axis.AxisFault;
import org.apache.axis.MessageContext;
import org.apache.axis.handlers.BasicHandler;

/** Appends every request envelope to the state's request log, with password values masked. */
public class RequestLog extends BasicHandler {
    private static final Pattern SECRET = Pattern.compile(
            "(<(password|newPwd)\\b[^>]*?)(?:/>|>(.*?)</\\2>)", Pattern.DOTALL);

    /** The envelope with the text of every password and newPwd element replaced by "***". */
    static String mask(String envelope) {
        return SECRET.matcher(envelope).replaceAll(m -> Matcher.quoteReplacement(
                m.group(3) == null ? m.group(0) : m.group(1) + ">***</" + m.group(2) + ">"));
    }

    @Override
    public void invoke(MessageContext context) throws AxisFault {
        if (context.getRequestMessage() == null) return;
        String envelope = context.getRequestMessage().getSOAPPartAsString();
        String entry = "=== " + LocalDateTime.now() + "\n" + mask(envelope) + "\n";
        synchronized (RequestLog.class) {
            try (Writer w = Files.newBufferedWriter(Main.state().requestLog(), StandardCharsets.UTF_8,
                    StandardOpenOption.CREATE, StandardOpenOption.APPEND)) {
                w.write(entry);
            } catch (IOException e) {
                throw AxisFault.makeFault(e);
            }
        }
    }
}
