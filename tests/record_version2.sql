-- A small record of version 2, the format from before banks, as that
-- version's quiz wrote it: its schema text byte for byte, its marks, and
-- two sessions (Ada: 3 attempts in strict mode; Ben: 1 attempt). Made with:
-- sqlite3 FILE < record_version2.sql
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  student TEXT NOT NULL,
  seed INTEGER NOT NULL CHECK (seed BETWEEN 0 AND 4294967295),
  mode TEXT NOT NULL CHECK (mode IN ('default', 'strict')),
  started_at TEXT NOT NULL,
  uuid TEXT NOT NULL UNIQUE CHECK (length(uuid) = 36)
) STRICT;
INSERT INTO sessions VALUES(1,'Ada',21,'strict','2026-12-17T07:59:38Z','986fc971-08f5-4926-bcc7-5926d9567ce2');
INSERT INTO sessions VALUES(2,'Ben',22,'default','2026-12-17T07:59:38Z','2d6f9d92-e4d7-48ac-b890-f50d0f994b92');
CREATE TABLE turns (
  session INTEGER NOT NULL REFERENCES sessions (id),
  turn INTEGER NOT NULL CHECK (turn >= 1),
  answered_at TEXT NOT NULL,
  substance TEXT NOT NULL CHECK (substance IN ('Ionic',
    'Covalent_Network', 'Metallic', 'Dipole_Dipole',
    'Hydrogen_Bonding', 'Dispersion')),
  facts TEXT NOT NULL,
  question_id INTEGER NOT NULL CHECK (question_id BETWEEN 0 AND 11),
  question TEXT NOT NULL,
  options TEXT NOT NULL,
  entry INTEGER NOT NULL CHECK (entry >= 1),
  answer TEXT NOT NULL,
  correct INTEGER NOT NULL CHECK (correct IN (0, 1)),
  settled INTEGER NOT NULL CHECK (settled IN (0, 1)),
  PRIMARY KEY (session, turn)
) STRICT;
INSERT INTO turns VALUES(1,1,'2026-12-17T07:59:38Z','Dipole_Dipole','Melting/boiling point: low',9,'Will it conduct electricity?','always / never / only when not in solid form',1,'never',0,1);
INSERT INTO turns VALUES(1,2,'2026-12-17T07:59:38Z','Ionic',replace('Primary bonding type: ionic\nIs: brittle','\n',char(10)),11,'Which structure is it more likely to have?','continuous / molecular',2,'continuous',0,1);
INSERT INTO turns VALUES(1,3,'2026-12-17T07:59:38Z','Metallic','Melting/boiling point: high',5,'Which state is it most likely to be at room temperature?','solid / liquid',1,'solid',1,1);
INSERT INTO turns VALUES(2,1,'2026-12-17T07:59:38Z','Dispersion',replace('State at room temperature: gas\nPrimary bonding type: covalent','\n',char(10)),4,'How high is its melting/boiling point likely to be?','high / low',2,'low',1,1);
CREATE INDEX turns_by_item ON turns (substance, question_id, correct, settled);
CREATE INDEX sessions_by_student ON sessions (student);
CREATE VIEW attempts AS
SELECT s.student AS student, s.id AS session, s.seed AS seed,
  t.turn AS turn, s.mode AS mode, t.answered_at AS answered_at,
  t.substance AS substance, t.facts AS facts,
  t.question_id AS question_id, t.question AS question,
  t.options AS options, t.entry AS entry, t.answer AS answer,
  t.correct AS correct, t.settled AS settled,
  s.started_at AS started_at, s.uuid AS session_uuid
FROM turns AS t JOIN sessions AS s ON s.id = t.session;
PRAGMA application_id = 1364350540;
PRAGMA user_version = 2;
