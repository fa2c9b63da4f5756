<?php
// The configs test's page in www: a row through mysqli, and what it came over.
// As root, with php.ini's own host and port (mysqli.default_host, mysqli.default_port).
$db = new mysqli(null, 'root');
$db->set_charset('utf8mb4');
$db->query('CREATE DATABASE IF NOT EXISTS velmora');
$db->select_db('velmora');
$db->query('CREATE TABLE IF NOT EXISTS notes (id INT AUTO_INCREMENT PRIMARY KEY, text VARCHAR(100))');
$text = '你好，Velmora 网站';
$insert = $db->prepare('INSERT INTO notes (text) VALUES (?)');
$insert->bind_param('s', $text);
$insert->execute();
echo 'host=', $db->host_info, "\n", 'row=', $db->query('SELECT text FROM notes ORDER BY id DESC LIMIT 1')->fetch_row()[0], "\n";
