package wsagent;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDate;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Properties;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.apache.axis.AxisFault;

/** The port type WSAgent: one operation that executes the command an envelope names. */
public class WSAgent {
    private static final Set<String> TRANSFER_TYPES = Set.of("declare", "finace", "individual");
    private static final String DICTIONARY_CLASS = "dic";

    public WSCommandContext execute(WSCommandContext wscc) throws Exception {
        if (wscc == null) throw new AxisFault("请求中没有命令");
        State state = Main.state();
        String command = wscc.commandName == null ? "" : wscc.commandName;
        Object form = wscc.actionForm;
        Object answer;
        switch (command) {
            case "SyncDataCommand":
                answer = sync(state, expect(form, MaterialForm.class, command));
                break;
            case "UserManageCommand":
                answer = manageUser(state, expect(form, UserVO.class, command));
                break;
            case "/UpSeAction":
                answer = version(state, expect(form, UpSeForm.class, command));
                break;
            case "DataManageCommand":
                answer = upload(state, expect(form, InfomationVO.class, command));
                break;
            default:
                throw new AxisFault("无法识别的命令“" + command + "”");
        }
        WSCommandContext reply = new WSCommandContext();
        reply.commandName = wscc.commandName;
        reply.event = wscc.event;
        reply.target = wscc.target;
        reply.txDsName = wscc.txDsName;
        reply.usertrans = wscc.usertrans;
        reply.executeTime = System.currentTimeMillis();
        reply.actionForm = answer;
        return reply;
    }

    private static <T> T expect(Object form, Class<T> type, String command) throws AxisFault {
        if (!type.isInstance(form))
            throw new AxisFault("命令“" + command + "”需要" + type.getSimpleName() + "，收到的是"
                    + (form == null ? "空值" : form.getClass().getSimpleName()));
        return type.cast(form);
    }

    // ---- Synchronisation and the password check ------------------------------------------

    private MaterialForm sync(State state, MaterialForm in) throws Exception {
        MaterialForm out = new MaterialForm();
        out.userId = in.userId;
        out.dataClassCode = in.dataClassCode;
        out.uploadTimeBegin = in.uploadTimeBegin;
        out.uploadTimeEnd = in.uploadTimeEnd;
        out.methodName = in.methodName;
        out.materialVOArray = new MaterialVO[0];
        String method = in.methodName == null ? "" : in.methodName;
        if (!method.equals("login") && !method.equals("select") && !method.equals("get"))
            return refuse(out, "无法识别的同步操作“" + method + "”");
        String refusal = State.isSafeName(in.userId) ? state.checkPassword(in.userId, in.password)
                                                     : "纳税人编码“" + in.userId + "”无效";
        if (refusal != null) return refuse(out, refusal);
        switch (method) {
            case "select":
                return select(state, in, out);
            case "get":
                out.materialVOArray = get(state, in).toArray(new MaterialVO[0]);
                break;
            default:
                break;
        }
        out.success = true;
        return out;
    }

    private static MaterialForm refuse(MaterialForm out, String text) {
        out.success = false;
        out.methodName = text;
        return out;
    }

    private MaterialForm select(State state, MaterialForm in, MaterialForm out) throws Exception {
        String dataClass = in.dataClassCode == null ? "" : in.dataClassCode.trim();
        LocalDate from, to;
        try {
            from = parseDate(in.uploadTimeBegin);
            to = parseDate(in.uploadTimeEnd);
        } catch (DateTimeParseException e) {
            return refuse(out, "无法识别的上传日期“" + e.getParsedString() + "”");
        }
        List<MaterialVO> found = new ArrayList<>();
        if (!dataClass.equals(DICTIONARY_CLASS)) {
            for (Stored s : storedMaterials(state, in.userId)) {
                if (!dataClass.isEmpty() && !dataClass.equals(s.vo.dataClassCode)) continue;
                if (from != null && s.uploaded.isBefore(from)) continue;
                if (to != null && s.uploaded.isAfter(to)) continue;
                s.vo.content = null;
                found.add(s.vo);
            }
        }
        if (dataClass.isEmpty() || dataClass.equals(DICTIONARY_CLASS)) {
            found.addAll(dictionaries(state.sharedDictionaries(), ""));
            found.addAll(dictionaries(state.userDictionaries(in.userId), in.userId));
        }
        out.materialVOArray = found.toArray(new MaterialVO[0]);
        out.success = true;
        return out;
    }

    private List<MaterialVO> get(State state, MaterialForm in) throws Exception {
        List<MaterialVO> out = new ArrayList<>();
        if (in.materialVOArray == null) return out;
        List<Stored> materials = null;
        for (MaterialVO wanted : in.materialVOArray) {
            if (wanted == null || !State.isSafeName(wanted.materialId)) continue;
            MaterialVO found = null;
            if (DICTIONARY_CLASS.equals(wanted.dataClassCode)) {
                Path own = state.userDictionaries(in.userId).resolve(wanted.materialId + ".xml");
                Path shared = state.sharedDictionaries().resolve(wanted.materialId + ".xml");
                if (Files.isRegularFile(own)) found = dictionary(own, in.userId);
                else if (Files.isRegularFile(shared)) found = dictionary(shared, "");
                if (found != null) found.content = Materials.readText(Files.isRegularFile(own) ? own : shared);
            } else {
                if (materials == null) materials = storedMaterials(state, in.userId);
                for (Stored s : materials)
                    if (s.vo.materialId.equals(wanted.materialId)) found = s.vo;
            }
            if (found == null) continue;  // nothing of that id: the entry is left out
            found.status = wanted.status;
            out.add(found);
        }
        return out;
    }

    /** A received material with its upload date. */
    private static final class Stored {
        MaterialVO vo;
        LocalDate uploaded;
    }

    private static List<Stored> storedMaterials(State state, String userId) throws Exception {
        List<Stored> out = new ArrayList<>();
        Path folder = state.materials(userId);
        if (!Files.isDirectory(folder)) return out;
        try (DirectoryStream<Path> files = Files.newDirectoryStream(folder, "*.xml")) {
            for (Path file : files) {
                String text = Materials.readText(file);
                Stored s = new Stored();
                s.vo = Materials.index(text);
                s.vo.content = text;
                String id = file.getFileName().toString().replaceFirst("\\.xml$", "");
                if (s.vo.materialId.isEmpty()) s.vo.materialId = id;
                Properties meta = state.properties(
                        state.root.relativize(folder.resolve(id + ".properties")).toString());
                s.uploaded = LocalDate.parse(meta.getProperty("uploaded", LocalDate.now().toString()));
                s.vo.userId = userId;
                s.vo.occurTime = s.uploaded.toString();
                if (s.vo.declareDate.isEmpty()) s.vo.declareDate = s.vo.occurTime;
                s.vo.taxStutasCode = meta.getProperty("taxStutasCode", "2");
                s.vo.taxStutasName = meta.getProperty("taxStutasName", "已上传");
                s.vo.fileName = "";
                out.add(s);
            }
        }
        out.sort(Comparator.comparing((Stored s) -> s.uploaded).thenComparing(s -> s.vo.materialId));
        return out;
    }

    private static List<MaterialVO> dictionaries(Path folder, String owner) throws Exception {
        List<MaterialVO> out = new ArrayList<>();
        if (!Files.isDirectory(folder)) return out;
        List<Path> files = new ArrayList<>();
        try (DirectoryStream<Path> list = Files.newDirectoryStream(folder, "ZD_*.xml")) {
            list.forEach(files::add);
        }
        files.sort(Comparator.naturalOrder());
        for (Path f : files) out.add(dictionary(f, owner));
        return out;
    }

    /** A dictionary as an entry: its name stands in the id and the type name, its owner in the user id. */
    private static MaterialVO dictionary(Path file, String owner) throws Exception {
        String name = file.getFileName().toString().replaceFirst("\\.xml$", "");
        MaterialVO v = new MaterialVO();
        v.materialId = name;
        v.dataClassCode = DICTIONARY_CLASS;
        v.materialTypeCode = "";
        v.materialTypeName = name;
        v.userId = owner;
        v.version = Materials.dictionaryVersion(file);
        return v;
    }

    private static final Pattern DATE = Pattern.compile("(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})");

    /** "yyyy-mm-dd", "yyyy/m/d" or "yyyy.m.d"; null for an empty text (no bound). */
    static LocalDate parseDate(String text) {
        if (text == null || text.isBlank()) return null;
        Matcher m = DATE.matcher(text.trim());
        if (!m.matches()) throw new DateTimeParseException("not a date", text, 0);
        try {
            return LocalDate.of(Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)),
                    Integer.parseInt(m.group(3)));
        } catch (RuntimeException e) {
            throw new DateTimeParseException("not a date", text, 0);
        }
    }

    // ---- Password change -------------------------------------------------------------------

    private UserVO manageUser(State state, UserVO in) throws IOException {
        UserVO out = new UserVO();
        out.userId = in.userId;
        out.action = in.action;
        if (!"changePwd".equals(in.action)) return refuse(out, "无法识别的用户操作“" + in.action + "”");
        if (!State.isSafeName(in.userId)) return refuse(out, "纳税人编码“" + in.userId + "”无效");
        String refusal = state.checkPassword(in.userId, in.password);
        if (refusal != null) return refuse(out, "原" + refusal);
        if (in.newPwd == null || in.newPwd.length() < 6) return refuse(out, "通信新密码长度至少为6位");
        state.setPassword(in.userId, in.newPwd);
        out.success = true;
        out.returnMsg = "通信密码修改成功";
        return out;
    }

    private static UserVO refuse(UserVO out, String text) {
        out.success = false;
        out.returnMsg = text;
        return out;
    }

    // ---- Version check ---------------------------------------------------------------------

    private UpSeForm version(State state, UpSeForm in) throws IOException {
        Properties p = state.properties("version.properties");
        PVSVO v = new PVSVO();
        v.productId = in.productId;
        v.productName = "Quillmere";
        v.productDesc = "网上申报客户端";
        v.productStatus = "1";
        v.objectStatus = "1";
        v.currentVersion = p.getProperty("currentVersion", "1.0");
        v.needUpdate = Boolean.parseBoolean(p.getProperty("needUpdate", "false"));
        v.releaseDate = p.getProperty("releaseDate", "");
        v.path = "";
        ServerVO server = new ServerVO();
        server.serverAddress = "127.0.0.1";
        server.serverPort = String.valueOf(Main.port());
        server.serverStatus = "1";
        v.serverList = new Object[] {server};
        UpSeForm out = new UpSeForm();
        out.productId = in.productId;
        out.versionInfo = in.versionInfo;
        out.action = in.action;
        out.errorCode = "0";
        out.errorDesc = "";
        out.pvsVo = v;
        return out;
    }

    // ---- Upload ----------------------------------------------------------------------------

    private InfomationVO upload(State state, InfomationVO in) throws Exception {
        InfomationVO out = new InfomationVO();
        out.userId = in.userId;
        out.transType = in.transType;
        out.result = "";
        String refusal = State.isSafeName(in.userId) ? state.checkPassword(in.userId, in.password)
                                                     : "纳税人编码“" + in.userId + "”无效";
        if (refusal != null) return refuse(out, refusal);
        if (!TRANSFER_TYPES.contains(in.transType))
            return refuse(out, "无法识别的传输类型“" + in.transType + "”");
        if (in.dataArray == null || in.dataArray.length == 0) return refuse(out, "没有收到上传的资料");

        // The whole batch is checked before anything of it is stored.
        List<MaterialVO> batch = new ArrayList<>();
        for (int i = 0; i < in.dataArray.length; i++) {
            MaterialVO m;
            try {
                m = Materials.index(in.dataArray[i]);
            } catch (Exception e) {
                return refuse(out, "第" + (i + 1) + "份资料不是有效的XML：" + e.getMessage());
            }
            if (!State.isSafeName(m.materialId))
                return refuse(out, "第" + (i + 1) + "份资料的资料编号“" + m.materialId + "”无效");
            if (!m.userId.isEmpty() && !m.userId.equals(in.userId))
                return refuse(out, "第" + (i + 1) + "份资料不属于纳税人" + in.userId);
            m.content = in.dataArray[i];
            batch.add(m);
        }

        Properties answer = state.properties("upload.properties");
        if ("false".equalsIgnoreCase(answer.getProperty("success", "true").trim()))
            return refuse(out, answer.getProperty("dealMsg", "资料审核未通过"));
        out.result = answer.getProperty("result", "1");
        String[] status = statusFor(out.result);
        Path folder = state.materials(in.userId);
        for (MaterialVO m : batch) {
            state.write(folder.resolve(m.materialId + ".xml"), Materials.encode(m.content));
            Properties meta = new Properties();
            meta.setProperty("uploaded", LocalDate.now().toString());
            meta.setProperty("transType", in.transType);
            meta.setProperty("taxStutasCode", status[0]);
            meta.setProperty("taxStutasName", status[1]);
            state.storeProperties(state.root.relativize(folder.resolve(m.materialId + ".properties")).toString(), meta);
        }
        out.success = true;
        out.dealMsg = answer.getProperty("dealMsg", "上传成功，共收到" + batch.size() + "份资料");
        return out;
    }

    private static InfomationVO refuse(InfomationVO out, String text) {
        out.success = false;
        out.dealMsg = text;
        return out;
    }

    /** The processing state a result stands for, as it is offered again by synchronisation. */
    private static String[] statusFor(String result) {
        switch (result.trim()) {
            case "1": return new String[] {"4", "待征"};
            case "2": return new String[] {"5", "待解"};
            case "3": return new String[] {"6", "在途"};
            case "4": return new String[] {"7", "入库"};
            case "18": return new String[] {"8", "零申报"};
            default: return new String[] {"2", "已上传"};
        }
    }
}
