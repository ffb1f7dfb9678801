package wsagent;

import java.io.IOException;
import java.io.Reader;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Properties;
import java.util.regex.Pattern;

/**
 * The service's state folder. Everything is read anew on each request, so a test
 * can change the service's answers by editing a file between two commands:
 *
 * <pre>
 *   accounts.properties   user id = communication password
 *   version.properties    needUpdate, currentVersion (the update service's answer)
 *   upload.properties     success, result, dealMsg (the answer to an upload)
 *   dictionaries/ZD_Pub/  shared dictionaries; dictionaries/USERID/ a taxpayer's own
 *   materials/USERID/     received materials: ID.xml and ID.properties (upload date, status)
 *   requests.log          every request, passwords masked
 * </pre>
 */
final class State {
    private static final Pattern SAFE_NAME = Pattern.compile("[A-Za-z0-9_.\\-]+");

    final Path root;

    State(Path root) {
        this.root = root;
    }

    /** A name from a request is used as a file name only when it cannot leave its folder. */
    static boolean isSafeName(String name) {
        return name != null && SAFE_NAME.matcher(name).matches() && !name.startsWith(".");
    }

    Properties properties(String file) throws IOException {
        Properties p = new Properties();
        Path path = root.resolve(file);
        if (Files.exists(path)) {
            try (Reader r = Files.newBufferedReader(path, StandardCharsets.UTF_8)) {
                p.load(r);
            }
        }
        return p;
    }

    void storeProperties(String file, Properties p) throws IOException {
        Path path = root.resolve(file);
        Files.createDirectories(path.getParent());
        Path tmp = Files.createTempFile(path.getParent(), ".tmp-", ".properties");
        try (Writer w = Files.newBufferedWriter(tmp, StandardCharsets.UTF_8)) {
            p.store(w, null);
        }
        Files.move(tmp, path, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }

    void write(Path path, byte[] bytes) throws IOException {
        Files.createDirectories(path.getParent());
        Path tmp = Files.createTempFile(path.getParent(), ".tmp-", ".part");
        Files.write(tmp, bytes);
        Files.move(tmp, path, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }

    // ---- Accounts -------------------------------------------------------------------

    /** Null when the password is accepted, otherwise the refusal text. */
    synchronized String checkPassword(String userId, String password) throws IOException {
        String stored = properties("accounts.properties").getProperty(userId == null ? "" : userId);
        if (stored == null) return "纳税人" + userId + "没有开通网上申报";
        if (!stored.equals(password)) return "通信密码错误";
        return null;
    }

    synchronized void setPassword(String userId, String password) throws IOException {
        Properties accounts = properties("accounts.properties");
        accounts.setProperty(userId, password);
        storeProperties("accounts.properties", accounts);
    }

    // ---- Folders --------------------------------------------------------------------

    Path sharedDictionaries() {
        return root.resolve("dictionaries").resolve("ZD_Pub");
    }

    Path userDictionaries(String userId) {
        return root.resolve("dictionaries").resolve(userId);
    }

    Path materials(String userId) {
        return root.resolve("materials").resolve(userId);
    }

    Path requestLog() {
        return root.resolve("requests.log");
    }
}
