// The bundle's vocabulary: file names, placeholder tokens, the probe's marker
// and the panel's captions, spelled exactly as the bundle and users know them.
#pragma once

namespace svcpanel {

// Scripts and files, relative to the program's folder.
inline constexpr wchar_t kPortScript[] = L"\\Ext\\B_Port.bat";
inline constexpr wchar_t kStopScript[] = L"\\Ext\\B_Stop.bat";
inline constexpr wchar_t kStartScript[] = L"\\Ext\\B_Start.bat";
inline constexpr wchar_t kProbeResult[] = L"\\Ext\\T_Port.txt";
// What the last Start wrote into the configs, or an edit the Stop kept since: a print each.
inline constexpr wchar_t kConfigRecord[] = L"\\Ext\\T_Configs.txt";
inline constexpr unsigned long long kConfigRecordLimit = 64 * 1024;
// Beside the scripts: which of them runs now, whichever panel started it.
inline constexpr wchar_t kRunRecordName[] = L"T_Run.txt";

// Templates and the files the panel makes from them.
inline constexpr wchar_t kStartTemplate[] = L"\\Ext\\B_Start.ini";
inline constexpr wchar_t kStopTemplate[] = L"\\Ext\\B_Stop.ini";
inline constexpr wchar_t kPortTemplate[] = L"\\Ext\\B_Port.ini";
inline constexpr wchar_t kPhpTemplate[] = L"\\Ext\\I_php.ini";
inline constexpr wchar_t kApacheTemplate[] = L"\\Ext\\I_apache.ini";
inline constexpr wchar_t kMysqlTemplate[] = L"\\Ext\\I_mysql.ini";
inline constexpr wchar_t kPhpConfig[] = L"\\PHP\\php.ini";
inline constexpr wchar_t kApacheConfig[] = L"\\apache\\conf\\httpd.conf";
inline constexpr wchar_t kMysqlConfig[] = L"\\MySQL\\my.ini";

// Placeholder tokens in the templates: ASCII, matched on the files' own bytes.
inline constexpr char kApacheServiceToken[] = "J_SerVer_Apache";
inline constexpr char kMysqlServiceToken[] = "J_SerVer_MySQL";
inline constexpr char kPhpPathToken[] = "PHP_Path";
inline constexpr char kApachePathToken[] = "Apache_Path";
inline constexpr char kMysqlPathToken[] = "Mysql_Path";

// Service names are these prefixes followed by the drawn number.
inline constexpr char kApacheServicePrefix[] = "J_Apache_";
inline constexpr char kMysqlServicePrefix[] = "J_Mysql_";

// What the probe's lines read, joined, when both servers are up.
inline constexpr wchar_t kRunningMarker[] = L"a1m1";

// Window and button texts.
inline constexpr wchar_t kFormCaption[] = L"Velmora启动/停止服务";
inline constexpr wchar_t kStartIdleCaption[] = L"svcpanel";
inline constexpr wchar_t kStartedCaption[] = L"已启动";
inline constexpr wchar_t kStartingCaption[] = L"启动中。。。";
inline constexpr wchar_t kStopCaption[] = L"停止服务";
inline constexpr wchar_t kStoppingCaption[] = L"停止中。。。";
inline constexpr wchar_t kMessageTitle[] = L"系统提示";
inline constexpr wchar_t kAlreadyRunningText[] = L"启动/停止服务程序已经在运行。";
inline constexpr wchar_t kCheckFolderOperation[] = L"检查程序所在的文件夹";
inline constexpr wchar_t kWaitEarlierScriptOperation[] = L"等待上一次的脚本结束";
inline constexpr wchar_t kEarlierScriptStillRunningText[] =
    L"上一次启动或停止服务的脚本已运行了 10 分钟，仍未结束。请稍后再打开本程序，"
    L"或查看 Ext\\B_Start.log 与 Ext\\B_Stop.log。";
inline constexpr unsigned long kEarlierScriptWaitMilliseconds = 10 * 60 * 1000;
inline constexpr wchar_t kNonAsciiFolderText[] =
    L"路径中有中文或其他非英文字符，Apache 和 PHP 会读错这样的路径，服务无法启动。"
    L"请把整个文件夹移到只含英文字母、数字和符号的路径下（例如 D:\\Velmora）后再启动。";
// Characters no script or service PATH can take in the folder; the text names the one found.
inline constexpr wchar_t kFolderForbiddenCharacters[] = L"%;";
inline constexpr wchar_t kForbiddenCharacterTextHead[] = L"路径中有字符“";
inline constexpr wchar_t kForbiddenCharacterTextTail[] =
    L"”：批处理脚本会把 % 当作变量，服务的 PATH 会在 ; 处断开，服务无法启动。"
    L"请把整个文件夹移到路径中没有 % 和 ; 的地方（例如 D:\\Velmora）后再启动。";
inline constexpr wchar_t kNetworkFolderText[] =
    L"程序位于网络上的文件夹中：命令解释器不能在网络路径中运行脚本，Windows 服务也看不到"
    L"用户映射的网络驱动器。请把整个文件夹复制到本机的磁盘（例如 D:\\Velmora）后再运行。";
inline constexpr wchar_t kSubstFolderText[] =
    L"程序位于用 subst 命令映射的驱动器上：Windows 服务以系统身份运行，看不到用户映射的驱动器，"
    L"服务无法启动。请从原来的路径（subst 映射到的文件夹）运行 svcpanel.exe。";
inline constexpr wchar_t kNoExtFolderText[] =
    L"程序旁边没有 Ext 文件夹。请先把整个压缩包解压到一个文件夹（例如 D:\\Velmora），"
    L"再运行其中的 svcpanel.exe；不要在压缩软件中直接打开它。";
inline constexpr wchar_t kKeepEditedConfigOperation[] = L"保留修改过的配置文件";
inline constexpr wchar_t kEditedConfigNotKeptText[] =
    L"这个配置文件在上次启动后被修改过，而停止服务时没能另存一份（磁盘可能已满，见 Ext\\B_Stop.log）。"
    L"为了不丢失你的修改，本次启动没有改写任何文件。请腾出磁盘空间后再启动；"
    L"你自己的设置请放在 conf 文件夹中，启动不会改写那里的文件。";
inline constexpr wchar_t kReadProbeAnswerOperation[] = L"读取服务状态";
// The bundle's program, which every script runs; its absence explains a missing answer.
inline constexpr wchar_t kBundleProgram[] = L"\\Ext\\bundlectl.exe";
inline constexpr wchar_t kProgramMissingText[] =
    L"Ext\\bundlectl.exe 不见了，启动、停止和检测服务都要用它：解压时可能漏掉了它，或被杀毒软件隔离或删除了。"
    L"请重新解压整个压缩包，并在杀毒软件中把本文件夹设为信任。";
inline constexpr wchar_t kProgramBlockedText[] =
    L"无法运行 Ext\\bundlectl.exe，启动、停止和检测服务都要用它：多半是杀毒软件拦截了它。"
    L"请在杀毒软件中恢复它，并把本文件夹设为信任。系统的说明：";
inline constexpr wchar_t kNoProbeAnswerText[] =
    L"检测脚本 Ext\\B_Port.bat 没有写出结果：磁盘可能已满，或文件夹不可写。"
    L"请腾出磁盘空间或检查文件夹的权限后再打开本程序。";

}  // namespace svcpanel
