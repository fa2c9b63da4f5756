// The bundle's files and folders as this program knows them, relative to the bundle's
// folder (the one above Ext), spelled as users and the other tools see them.
#pragma once

#include <cstddef>

namespace bundlectl {

// Logs and records of the program's own, in Ext.
inline constexpr wchar_t kExt[] = L"Ext";
inline constexpr wchar_t kStartLog[] = L"B_Start";
inline constexpr wchar_t kStopLog[] = L"B_Stop";
inline constexpr wchar_t kHelp[] = L"Ext\\B_Help.txt";
inline constexpr wchar_t kProbeAnswer[] = L"Ext\\T_Port.txt";
inline constexpr wchar_t kProbeAnswerAside[] = L"Ext\\T_Port.tmp";
inline constexpr wchar_t kConfigPrints[] = L"Ext\\T_Configs.txt";
inline constexpr wchar_t kKeptConfigs[] = L"Ext\\T_Kept.txt";
inline constexpr wchar_t kBusyLock[] = L"Ext\\T_Busy.lock";

// The servers' programs.
inline constexpr wchar_t kHttpd[] = L"apache\\bin\\httpd.exe";
inline constexpr wchar_t kMysqlBin[] = L"MySQL\\bin";
inline constexpr wchar_t kMysqld[] = L"MySQL\\bin\\mysqld.exe";
inline constexpr wchar_t kMariadbd[] = L"MySQL\\bin\\mariadbd.exe";
inline constexpr wchar_t kMariadbInstallDb[] = L"MySQL\\bin\\mariadb-install-db.exe";
inline constexpr wchar_t kMysqlInstallDb[] = L"MySQL\\bin\\mysql_install_db.exe";
inline constexpr wchar_t kPhpExe[] = L"PHP\\php.exe";
inline constexpr wchar_t kPhpFolder[] = L"PHP";
// Only the thread-safe PHP zips hold the Apache module.
inline constexpr const wchar_t *kPhpApacheModules[] = {L"PHP\\php8apache2_4.dll", L"PHP\\php7apache2_4.dll"};
// PHP 7.4 names its gd php_gd2.dll; php.ini asks for gd, as PHP 8 names it.
inline constexpr wchar_t kPhp74Gd[] = L"PHP\\ext\\php_gd2.dll";
inline constexpr wchar_t kPhpGd[] = L"PHP\\ext\\php_gd.dll";

// The generated configs, and where a user's own settings for each belong instead.
inline constexpr wchar_t kHttpdConf[] = L"apache\\conf\\httpd.conf";
inline constexpr wchar_t kMyIni[] = L"MySQL\\my.ini";
inline constexpr wchar_t kPhpIni[] = L"PHP\\php.ini";
struct Config {
  const wchar_t *path;
  const wchar_t *ownSettings;
};
inline constexpr Config kConfigs[] = {
    {kPhpIni, L"conf\\php\\*.ini"}, {kHttpdConf, L"conf\\apache\\*.conf"}, {kMyIni, L"conf\\mysql\\*.cnf"}};
inline constexpr wchar_t kOwnPhpSettings[] = L"conf\\php";
inline constexpr wchar_t kOwnMysqlSettings[] = L"conf\\mysql";
inline constexpr wchar_t kOwnApacheSettings[] = L"conf\\apache";

// Folders the configs name that the servers' zips do not bring; a user's settings among them.
inline constexpr const wchar_t *kConfigFolders[] = {L"apache\\logs", L"MySQL\\tmp", L"MySQL\\logs", L"PHP\\tmp",
                                                    L"PHP\\logs",    L"conf\\apache", L"conf\\mysql", L"conf\\php"};

// MySQL's data, outside every server's folder, and what is recorded and kept of it.
inline constexpr wchar_t kDataRoot[] = L"data";
inline constexpr wchar_t kData[] = L"data\\mysql";
inline constexpr wchar_t kSystemSchema[] = L"data\\mysql\\mysql";
inline constexpr wchar_t kOldData[] = L"MySQL\\data";
// Which server last ran on the data, inside it, so every copy carries its own.
inline constexpr wchar_t kDataRecord[] = L"data\\mysql\\velmora-server.txt";
inline constexpr wchar_t kDataRecordName[] = L"velmora-server.txt";
// An earlier bundle's record, beside the data.
inline constexpr wchar_t kOldDataRecord[] = L"data\\mysql-server.txt";
inline constexpr wchar_t kDataCopies[] = L"data\\mysql-copy-*";
inline constexpr wchar_t kMariadbUpgrade[] = L"MySQL\\bin\\mariadb-upgrade.exe";
inline constexpr wchar_t kMysqlUpgrade[] = L"MySQL\\bin\\mysql_upgrade.exe";

// Records the program reads are small; anything longer is not one.
inline constexpr std::size_t kRecordLimit = 64 * 1024;
inline constexpr std::size_t kConfigLimit = 4 * 1024 * 1024;

}  // namespace bundlectl
