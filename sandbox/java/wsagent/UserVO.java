package wsagent;

import org.apache.axis.description.TypeDesc;

/** The action form of the communication password change. */
public class UserVO {
    public String userId, password, newPwd;
    public boolean success;
    public String returnMsg, action;

    private static final TypeDesc DESC = Wire.describe(UserVO.class, "UserVO",
            "userId", Wire.STRING, "password", Wire.STRING, "newPwd", Wire.STRING,
            "success", Wire.BOOLEAN, "returnMsg", Wire.STRING, "action", Wire.STRING);

    public static TypeDesc getTypeDesc() {
        return DESC;
    }
}
