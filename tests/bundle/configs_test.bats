#!/usr/bin/env bats
# The config templates, instantiated for a bundle folder with a space in its name,
# read by the real servers Debian ships: Apache's apache2 -t, MariaDB's option parsing
# (my_print_defaults and mariadbd --help --verbose) and php -c; then the three together:
# MariaDB initialised and run from my.ini, Apache with mod_php on httpd.conf and
# php.ini, and a page in www that writes and reads a row through mysqli as root, read
# over HTTP from this computer, and refused from another address where the test can
# make one (a network namespace of its own); last, a real application no one here
# wrote, Debian's WordPress, installed in Chinese and serving its pages. The user's own
# settings, in conf\apache, conf\mysql and conf\php, win over the generated ones.
# The servers run once, in setup_file, which keeps what they said in files; each test
# reads them.

# keep NAME < what was said; said NAME
keep() { cat >"$BATS_FILE_TMPDIR/$1"; }
said() { cat "$BATS_FILE_TMPDIR/$1" 2>/dev/null; }

has() { grep -qF -- "$2" <<<"$1" || { printf 'not found: %s\nin: %s\n' "$2" "$1"; return 1; }; }

# What the panel does: copy each template and put the folder, with forward slashes, for its token.
instantiate() { sed "s|$2|$BUNDLE|g" "$BATS_TEST_DIRNAME/../../bundle/Ext/$1" >"$BUNDLE/$3"; }

# Apache on the Linux config, until it answers; then what the page said.
serve() { # url
  # A daemon must not keep bats' descriptor 3, or bats waits for it.
  apache2 -k start -f "$BUNDLE/linux.conf" 3>&- || return 0
  for _ in $(seq 50); do curl -s --max-time 5 "$1" && break; sleep 0.2; done
}
stop_apache() {
  apache2 -k stop -f "$BUNDLE/linux.conf" || true
  for _ in $(seq 50); do [ -e "$BUNDLE/apache/logs/httpd.pid" ] || break; sleep 0.2; done
}

setup_file() {
  BUNDLE=$(mktemp -d "/tmp/config test.XXXXXX")
  export BUNDLE NETNS=velmora-configs-$$ VETH=vlm$$
  mkdir -p "$BUNDLE"/apache/{conf,logs,modules,cgi-bin} "$BUNDLE"/MySQL/{tmp,logs} "$BUNDLE"/PHP/{ext,tmp,logs} "$BUNDLE/www" \
    "$BUNDLE"/conf/{apache,mysql,php} "$BUNDLE/data" "$BUNDLE/own"
  # Settings of the user's own, as the examples in conf show them.
  printf 'Header set X-Velmora-Own yes\nAlias /own "%s/own"\n<Directory "%s/own">\n    Require local\n</Directory>\n' \
    "$BUNDLE" "$BUNDLE" >"$BUNDLE/conf/apache/mine.conf"
  printf '[mysqld]\nmax_connections=42\n' >"$BUNDLE/conf/mysql/mine.cnf"
  printf 'upload_max_filesize = 77M\n' >"$BUNDLE/conf/php/mine.ini"
  echo "served from conf" >"$BUNDLE/own/hello.txt"
  instantiate I_apache.ini Apache_Path apache/conf/httpd.conf
  instantiate I_mysql.ini Mysql_Path MySQL/my.ini
  instantiate I_php.ini PHP_Path PHP/php.ini

  # Debian builds mysqlnd and PDO as shared modules that must load first (built into PHP
  # for Windows) and OpenSSL into PHP itself; the Linux ini adds and drops those, and
  # Apache's PHP reads it too.
  for so in curl fileinfo gd intl mbstring exif mysqli pdo_mysql zip mysqlnd pdo; do
    ln -s "/usr/lib/php/20220829/$so.so" "$BUNDLE/PHP/ext/$so.so"
  done
  sed -e 's/^extension=curl/extension=mysqlnd\r\nextension=pdo\r\n&/' -e '/^extension=openssl/d' \
    "$BUNDLE/PHP/php.ini" >"$BUNDLE/PHP/php-linux.ini"

  # Apache: the test folder supplies the module files, Debian's modules under the Windows names.
  for module in $(grep -oP '^LoadModule \w+ modules/\K\S+' "$BUNDLE/apache/conf/httpd.conf"); do
    if [ -e "/usr/lib/apache2/modules/$module" ]; then ln -s "/usr/lib/apache2/modules/$module" "$BUNDLE/apache/modules/$module"; fi
  done
  ln -s /usr/lib/apache2/modules/libphp8.2.so "$BUNDLE/PHP/php8apache2_4.dll"
  cp /etc/mime.types "$BUNDLE/apache/conf/mime.types"
  # Linux needs an MPM loaded (Windows has mpm_winnt built in), and modules that
  # Debian compiled into apache2 cannot be loaded again.
  builtin=$(apache2 -l | grep -oP 'mod_\K\w+(?=\.c)' | paste -sd'|')
  sed -E -i "s/^LoadModule ($builtin)_module /# built into Debian's apache2: &/" "$BUNDLE/apache/conf/httpd.conf"
  printf 'LoadModule mpm_prefork_module /usr/lib/apache2/modules/mod_mpm_prefork.so\nInclude "%s"\n' \
    "$BUNDLE/apache/conf/httpd.conf" >"$BUNDLE/linux.conf"
  { apache2 -t -f "$BUNDLE/linux.conf" 2>&1 && echo accepted; } | keep syntax
  { apache2 -t -D DUMP_RUN_CFG -f "$BUNDLE/linux.conf" 2>&1; } | keep run_cfg
  { apache2 -t -D DUMP_MODULES -f "$BUNDLE/linux.conf" 2>&1; } | keep modules
  # PHP 7's module has its own name; Debian has only PHP 8, so its refusal shows the name was asked for.
  mv "$BUNDLE/PHP/php8apache2_4.dll" "$BUNDLE/PHP/php7apache2_4.dll"
  { apache2 -t -f "$BUNDLE/linux.conf" 2>&1 || true; } | keep php7
  mv "$BUNDLE/PHP/php7apache2_4.dll" "$BUNDLE/PHP/php8apache2_4.dll"
  # A DLL of PHP's own is loaded from PHP's folder, before PHP (here OpenSSL, under its x64 name).
  cp "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libcrypto.so.3" "$BUNDLE/PHP/libcrypto-3-x64.dll"
  # Served for real, on loopback: Listen, DocumentRoot, DirectoryIndex, the PHP handler
  # and PHPIniDir together. Linux adds a user to drop to and a pid file.
  chmod 755 "$BUNDLE"
  printf '<?php echo "session.save_path=", ini_get("session.save_path"), "\\nupload_max_filesize=", ini_get("upload_max_filesize"), "\\n";\n' \
    >"$BUNDLE/www/index.php"
  printf 'User www-data\nGroup www-data\nPidFile "%s"\nMutex "file:%s" default\n' \
    "$BUNDLE/apache/logs/httpd.pid" "$BUNDLE/apache/logs" >>"$BUNDLE/linux.conf"
  # As the Apache service's environment on Windows names it.
  export PHP_INI_SCAN_DIR=$BUNDLE/conf/php
  { serve http://127.0.0.1:666/; } | keep index_page
  { curl -sI --max-time 5 http://127.0.0.1:666/; curl -s --max-time 5 http://127.0.0.1:666/own/hello.txt; } | keep own_apache
  { cat "/proc/$(cat "$BUNDLE/apache/logs/httpd.pid" 2>/dev/null)/maps" 2>/dev/null || true; } | keep maps
  stop_apache

  # MariaDB's option parsing; mariadbd refuses any option it does not know, so --help
  # --verbose reads the whole [mysqld] section.
  { my_print_defaults --defaults-file="$BUNDLE/MySQL/my.ini" mysqld; } | keep defaults
  { my_print_defaults --defaults-file="$BUNDLE/MySQL/my.ini" client; } | keep client
  mariadbd --defaults-file="$BUNDLE/MySQL/my.ini" --user=root --help --verbose >"$BATS_FILE_TMPDIR/server" 2>&1 &&
    echo yes | keep server_ok || true

  { PHP_INI_SCAN_DIR= php -c "$BUNDLE/PHP/php-linux.ini" -d display_startup_errors=1 -d log_errors=0 -r '
    foreach (["extension_dir", "session.save_path", "upload_tmp_dir", "error_log", "mysqli.default_port",
              "date.timezone", "memory_limit"] as $k) echo $k, "=", ini_get($k), "\n";
    foreach (["curl", "fileinfo", "gd", "intl", "mbstring", "exif", "mysqli", "pdo_mysql", "zip"] as $e)
      echo "loaded ", $e, "=", extension_loaded($e) ? 1 : 0, "\n";' 2>&1; } | keep report

  # The three together. The test folder supplies the server's shared files; mariadb-install-db
  # (a shell script) cannot take a folder with a space in its name, so the data folder is
  # made aside and moved in.
  mkdir -p "$BUNDLE/MySQL/share"
  ln -s /usr/share/mysql "$BUNDLE/MySQL/share/mysql"
  mariadb-install-db --no-defaults --basedir=/usr --datadir="$BATS_FILE_TMPDIR/data" --user=root \
    --auth-root-authentication-method=normal --skip-test-db >"$BUNDLE/init.log" 2>&1 || cat "$BUNDLE/init.log"
  mv "$BATS_FILE_TMPDIR/data" "$BUNDLE/data/mysql"
  mariadbd --defaults-file="$BUNDLE/MySQL/my.ini" --user=root --socket="$BUNDLE/MySQL/tmp/mysql.sock" \
    --pid-file="$BUNDLE/MySQL/tmp/mariadb.pid" >/dev/null 2>&1 3>&- &
  for _ in $(seq 100); do mariadb-admin -h 127.0.0.1 -P 667 -u root ping >/dev/null 2>&1 && break; sleep 0.2; done
  { mariadb -h 127.0.0.1 -P 667 -u root -N -e 'select @@port, @@datadir, @@max_connections' 2>&1; } | keep select

  # Apache's PHP reads php.ini from PHPIniDir: the Linux variant of the bundle's one.
  cp "$BUNDLE/PHP/php-linux.ini" "$BUNDLE/PHP/php.ini"
  cp "$BATS_TEST_DIRNAME/db.php" "$BUNDLE/www/db.php"
  # Debian's WordPress, dropped into www as a user would, with a wp-config.php of its own
  # (Debian's reads /etc). Its database host has no port: php.ini's mysqli.default_port decides.
  cp -a /usr/share/wordpress "$BUNDLE/www/wordpress"
  rm -f "$BUNDLE/www/wordpress/.htaccess"
  cp "$BATS_TEST_DIRNAME/wp-config.php" "$BUNDLE/www/wordpress/wp-config.php"
  mariadb -h 127.0.0.1 -P 667 -u root -e 'CREATE DATABASE wordpress CHARACTER SET utf8mb4'
  export WP_TITLE='维尔莫拉的博客'
  { serve http://127.0.0.1:666/db.php; } | keep db_page
  { from_another_address "http://10.250.$(($$ % 250)).1:666/db.php"; } | keep remote
  { curl -s --max-time 120 "http://127.0.0.1:666/wordpress/wp-admin/install.php?step=2" \
    --data-urlencode "weblog_title=$WP_TITLE" --data-urlencode user_name=admin \
    --data-urlencode admin_password=Velmora-test-2026 --data-urlencode admin_password2=Velmora-test-2026 \
    --data-urlencode pw_weak=on --data-urlencode admin_email=admin@example.com \
    --data-urlencode blog_public=0 --data-urlencode language=zh_CN; } | keep wp_install
  { curl -s --max-time 60 http://127.0.0.1:666/wordpress/; } | keep wp_home
  # WordPress redirects to its permalink, a path after index.php.
  { curl -sL --max-time 60 "http://127.0.0.1:666/wordpress/?p=1"; } | keep wp_post
  stop_apache
  { mariadb -h 127.0.0.1 -P 667 -u root -N -e \
    "select option_value from wordpress.wp_options where option_name in ('blogname', 'WPLANG') order by option_name" 2>&1 | paste -sd' '; } | keep wp_options

  # A port and the network, as the READMEs tell a user to set them: in conf, which no Start
  # rewrites. Apache: a Define read before Listen, and the www folder opened to all.
  printf 'Define APACHE_PORT 676\n' >"$BUNDLE/conf/apache/port.define"
  printf '<Directory "${VELMORA}/www">\n    Require all granted\n</Directory>\n' >"$BUNDLE/conf/apache/lan.conf"
  { serve http://127.0.0.1:676/; } | keep own_port_page
  { from_another_address "http://10.250.$(($$ % 250)).1:676/index.php"; } | keep remote_granted
  stop_apache
  rm "$BUNDLE/conf/apache/port.define" "$BUNDLE/conf/apache/lan.conf"
  # MySQL's and PHP's ports, read after my.ini and php.ini.
  printf '[client]\nport=677\n[mysqld]\nport=677\n' >"$BUNDLE/conf/mysql/port.cnf"
  { mariadbd --defaults-file="$BUNDLE/MySQL/my.ini" --user=root --help --verbose 2>&1 | grep -E '^port '; } | keep own_mysql_port
  { my_print_defaults --defaults-file="$BUNDLE/MySQL/my.ini" client | grep -- --port= | tail -1; } | keep own_client_port
  printf 'mysqli.default_port = 677\n' >"$BUNDLE/conf/php/port.ini"
  { php -c "$BUNDLE/PHP/php-linux.ini" -r 'echo ini_get("mysqli.default_port");' 2>&1; } | keep own_php_port
}

# A request from another address: a network namespace of the test's own, joined by a veth
# pair; the status code, or "unavailable" where no namespace can be made.
from_another_address() { # url
  local net=10.250.$(($$ % 250))
  if ip netns pids "$NETNS" >/dev/null 2>&1 || { ip netns add "$NETNS" 2>/dev/null &&
    ip link add "$VETH" type veth peer name "${VETH}c" && ip link set "${VETH}c" netns "$NETNS" &&
    ip addr add "$net.1/24" dev "$VETH" && ip link set "$VETH" up &&
    ip netns exec "$NETNS" ip addr add "$net.2/24" dev "${VETH}c" &&
    ip netns exec "$NETNS" ip link set "${VETH}c" up; }; then
    ip netns exec "$NETNS" curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$1" || true
  else
    echo unavailable
  fi
}

teardown_file() {
  local pid
  if [ -f "$BUNDLE/MySQL/tmp/mariadb.pid" ]; then
    pid=$(cat "$BUNDLE/MySQL/tmp/mariadb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  fi
  if [ -f "$BUNDLE/apache/logs/httpd.pid" ]; then stop_apache; fi
  ip netns del "$NETNS" 2>/dev/null || true
  ip link del "$VETH" 2>/dev/null || true
  rm -rf "$BUNDLE"
}

@test "apache2 -t accepts httpd.conf" { has "$(said syntax)" accepted; }

@test "ServerRoot, DocumentRoot and ErrorLog are the bundle's" {
  has "$(said run_cfg)" "ServerRoot: \"$BUNDLE/apache\""
  has "$(said run_cfg)" "Main DocumentRoot: \"$BUNDLE/www\""
  has "$(said run_cfg)" "Main ErrorLog: \"$BUNDLE/apache/logs/error.log\""
}

@test "PHP is loaded from the bundle's PHP folder" { has "$(said modules)" "php_module (shared)"; }

@test "without PHP 8's module, PHP 7's is loaded as php7_module" { has "$(said php7)" php7_module; }

@test "Apache serves the bundle's index.php on port 666 with the bundle's php.ini" {
  has "$(said index_page)" "session.save_path=$BUNDLE/PHP/tmp"
}

@test "Apache loaded PHP's own libcrypto from the PHP folder" { has "$(said maps)" "$BUNDLE/PHP/libcrypto-3-x64.dll"; }

@test "my.ini: server and client on port 667, basedir and datadir in the bundle" {
  has "$(said defaults)" "--port=667"
  has "$(said defaults)" "--basedir=$BUNDLE/MySQL"
  has "$(said defaults)" "--datadir=$BUNDLE/data/mysql"
  has "$(said client)" "--port=667"
}

@test "mariadbd accepts every option, and reads port 667 and the datadir" {
  [ "$(said server_ok)" = yes ] || { echo "$(said server)"; return 1; }
  grep -qE '^port +667$' <<<"$(said server)"
  grep -qE "^datadir +$BUNDLE/data/mysql/\$" <<<"$(said server)"
}

@test "php.ini: no start-up warnings, the bundle's folders, port 667, Shanghai time" {
  ! grep -q Warning <<<"$(said report)" || { echo "$(said report)"; return 1; }
  has "$(said report)" "extension_dir=$BUNDLE/PHP/ext"
  has "$(said report)" "session.save_path=$BUNDLE/PHP/tmp"
  has "$(said report)" "upload_tmp_dir=$BUNDLE/PHP/tmp"
  has "$(said report)" "error_log=$BUNDLE/PHP/logs/php_error.log"
  has "$(said report)" "mysqli.default_port=667"
  has "$(said report)" "date.timezone=Asia/Shanghai"
}

@test "php.ini: every extension real applications expect loads" {
  for e in curl fileinfo gd intl mbstring exif mysqli pdo_mysql zip; do has "$(said report)" "loaded $e=1"; done
}

@test "MariaDB runs from my.ini: port 667, the data folder outside the server's, its error log apart" {
  has "$(said select)" "667	$BUNDLE/data/mysql/"
  [ -s "$BUNDLE/MySQL/logs/mysql_error.log" ]
}

@test "a page writes and reads a Chinese row through mysqli as root, over TCP to 127.0.0.1:667" {
  has "$(said db_page)" "row=你好，Velmora 网站"
  has "$(said db_page)" "host=127.0.0.1 via TCP/IP"
}

@test "a request from another address is refused (403), not served" {
  [ "$(said remote)" != unavailable ] || skip "no network namespace here, so a request from another address cannot be made"
  [ "$(said remote)" = 403 ]
}

@test "a port of the user's own and the network opened, both in conf/apache: served on 676 to another address" {
  has "$(said own_port_page)" "session.save_path=$BUNDLE/PHP/tmp"
  [ "$(said remote_granted)" != unavailable ] || skip "no network namespace here, so a request from another address cannot be made"
  [ "$(said remote_granted)" = 200 ]
}

@test "MySQL's and PHP's ports of the user's own, in conf/mysql and conf/php, win over 667" {
  grep -qE '^port +677$' <<<"$(said own_mysql_port)" || { echo "$(said own_mysql_port)"; return 1; }
  [ "$(said own_client_port)" = "--port=677" ]
  [ "$(said own_php_port)" = 677 ]
}

@test "WordPress installs in Chinese, its tables in the bundle's MariaDB on 667" {
  has "$(said wp_install)" "WordPress安装完成"
  [ "$(said wp_options)" = "$WP_TITLE zh_CN" ] || { echo "$(said wp_options)"; return 1; }
}

@test "WordPress serves its home page, with its Chinese title and texts, and its first post" {
  has "$(said wp_home)" 'lang="zh-CN"'
  has "$(said wp_home)" "$WP_TITLE"
  has "$(said wp_home)" "世界，您好！"
  has "$(said wp_post)" "欢迎使用WordPress"
}

@test "the user's own settings win: conf/apache (a header, an alias), conf/mysql, conf/php" {
  has "$(said own_apache)" "X-Velmora-Own: yes"
  has "$(said own_apache)" "served from conf"
  has "$(said select)" "	42"
  has "$(said defaults)" "--max_connections=42"
  has "$(said index_page)" "upload_max_filesize=77M"
}
