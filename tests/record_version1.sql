-- A small record of version 1, the format from before sessions had UUIDs,
-- as that version's quiz wrote it: its schema text byte for byte, its marks,
-- and three sessions (Ada: 3 attempts, 2 correct; Ben: 2 attempts, 1
-- correct; Cy: none). Made with: sqlite3 FILE < record_version1.sql
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  student TEXT NOT NULL,
  seed INTEGER NOT NULL CHECK (seed BETWEEN 0 AND 4294967295),
  mode TEXT NOT NULL CHECK (mode IN ('default', 'strict')),
  started_at TEXT NOT NULL
) STRICT;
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
CREATE INDEX turns_by_item ON turns (substance, question_id, correct, settled);
CREATE INDEX sessions_by_student ON sessions (student);
CREATE VIEW attempts AS
SELECT s.student AS student, s.id AS session, s.seed AS seed,
  t.turn AS turn, s.mode AS mode, t.answered_at AS answered_at,
  t.substance AS substance, t.facts AS facts,
  t.question_id AS question_id, t.question AS question,
  t.options AS options, t.entry AS entry, t.answer AS answer,
  t.correct AS correct, t.settled AS settled,
  s.started_at AS started_at
FROM turns AS t JOIN sessions AS s ON s.id = t.session;
PRAGMA application_id = 1364350540;
PRAGMA user_version = 1;
INSERT INTO sessions VALUES
  (1, 'Ada', 11, 'default', '2026-03-09T10:00:00Z'),
  (2, 'Ben', 4294967295, 'strict', '2026-03-09T11:00:00Z'),
  (5, 'Cy', 0, 'default', '2026-03-10T09:00:00Z');
INSERT INTO turns VALUES
  (1, 1, '2026-03-09T10:00:30Z', 'Metallic', 'Is: malleable', 8,
   'Is it more likely to be malleable or brittle?', 'malleable / brittle', 1,
   'malleable', 1, 1),
  (1, 2, '2026-03-09T10:01:00Z', 'Ionic', 'Is: brittle', 8,
   'Is it more likely to be malleable or brittle?', 'malleable / brittle', 1,
   'brittle', 0, 0),
  (1, 3, '2026-03-09T10:01:30Z', 'Ionic', 'Is: brittle', 8,
   'Is it more likely to be malleable or brittle?', 'malleable / brittle', 2,
   'brittle', 1, 1),
  (2, 1, '2026-03-09T11:00:30Z', 'Dispersion', 'Conducts electricity: never',
   9, 'Will it conduct electricity?',
   'always / never / only when not in solid form', 2, 'never', 1, 1),
  (2, 2, '2026-03-09T11:01:00Z', 'Dispersion', 'Conducts electricity: never',
   9, 'Will it conduct electricity?',
   'always / never / only when not in solid form', 3, 'never', 0, 1);
