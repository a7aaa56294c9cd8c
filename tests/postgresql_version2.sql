-- The PostgreSQL setup file of record version 2, from before banks, as
-- that version shipped it: the upgrade test sets a server up with it.
-- The quorvel record on a PostgreSQL server, for a school: run it once, as
-- the database's owner, in an empty database:
--
--   psql -v ON_ERROR_STOP=1 -d quorvel -f /usr/share/quorvel/quorvel-postgresql.sql
--
-- It creates the schema quorvel, with the same tables, indexes and view as a
-- record file, the mark that says which application and schema version the
-- database holds, and two roles without login: quorvel_student and
-- quorvel_teacher. Each student is then a login role in quorvel_student and
-- each teacher one in quorvel_teacher:
--
--   CREATE ROLE alice LOGIN IN ROLE quorvel_student;
--   CREATE ROLE mr_lee LOGIN IN ROLE quorvel_teacher;
--
-- The server, not the quiz, decides who may do what. A student's name is its
-- login role (session_user, which SET ROLE cannot change). A student may add
-- sessions of its own and turns to its own sessions, and nothing else: it
-- reads no row, its own included, and changes or deletes none. A teacher
-- reads every row and writes none. Any other role can do neither.

BEGIN;

CREATE SCHEMA quorvel;
REVOKE ALL ON SCHEMA quorvel FROM PUBLIC;

-- The mark: one row naming the application and the schema version.
CREATE TABLE quorvel.application (
  application text NOT NULL CHECK (application = 'quorvel'),
  schema_version integer NOT NULL CHECK (schema_version >= 1)
);
CREATE UNIQUE INDEX application_once ON quorvel.application ((true));
INSERT INTO quorvel.application (application, schema_version)
VALUES ('quorvel', 2);

CREATE TABLE quorvel.sessions (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uuid uuid NOT NULL UNIQUE,
  student text NOT NULL DEFAULT session_user,
  seed bigint NOT NULL CHECK (seed BETWEEN 0 AND 4294967295),
  mode text NOT NULL CHECK (mode IN ('default', 'strict')),
  started_at timestamptz NOT NULL
);

CREATE TABLE quorvel.turns (
  session bigint NOT NULL REFERENCES quorvel.sessions (id),
  turn integer NOT NULL CHECK (turn >= 1),
  answered_at timestamptz NOT NULL,
  substance text NOT NULL CHECK (substance IN ('Ionic',
    'Covalent_Network', 'Metallic', 'Dipole_Dipole',
    'Hydrogen_Bonding', 'Dispersion')),
  facts text NOT NULL,
  question_id integer NOT NULL CHECK (question_id BETWEEN 0 AND 11),
  question text NOT NULL,
  options text NOT NULL,
  entry bigint NOT NULL CHECK (entry >= 1),
  answer text NOT NULL,
  correct smallint NOT NULL CHECK (correct IN (0, 1)),
  settled smallint NOT NULL CHECK (settled IN (0, 1)),
  PRIMARY KEY (session, turn)
);

-- The report's per-item GROUP BY reads this index alone.
CREATE INDEX turns_by_item ON quorvel.turns (substance, question_id, correct,
  settled);
CREATE INDEX sessions_by_student ON quorvel.sessions (student);

-- For people and their own queries, with the rights of whoever reads it.
CREATE VIEW quorvel.attempts WITH (security_invoker = true) AS
SELECT s.student AS student, s.id AS session, s.seed AS seed,
  t.turn AS turn, s.mode AS mode, t.answered_at AS answered_at,
  t.substance AS substance, t.facts AS facts,
  t.question_id AS question_id, t.question AS question,
  t.options AS options, t.entry AS entry, t.answer AS answer,
  t.correct AS correct, t.settled AS settled,
  s.started_at AS started_at, s.uuid AS session_uuid
FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session;

-- Roles belong to the whole cluster: a second quorvel database in it (one
-- per school year, say) shares them.
DO $$
BEGIN
  CREATE ROLE quorvel_student NOLOGIN;
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;
DO $$
BEGIN
  CREATE ROLE quorvel_teacher NOLOGIN;
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;
GRANT USAGE ON SCHEMA quorvel TO quorvel_student, quorvel_teacher;
GRANT SELECT ON quorvel.application TO quorvel_student, quorvel_teacher;

-- The id of the session with `session_uuid` when it is the caller's own,
-- else NULL, which the NOT NULL of turns.session refuses. A student reads no
-- session, so it finds its own through this function, which reads with the
-- owner's rights and answers for the login role alone.
CREATE FUNCTION quorvel.own_session(session_uuid uuid) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT id FROM quorvel.sessions
  WHERE uuid = session_uuid AND student = session_user
$$;

-- Whether the session `session_id` is the caller's own: the turns' policy.
CREATE FUNCTION quorvel.is_own_session(session_id bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT EXISTS (SELECT FROM quorvel.sessions
                 WHERE id = session_id AND student = session_user)
$$;

REVOKE ALL ON FUNCTION quorvel.own_session(uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION quorvel.is_own_session(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION quorvel.own_session(uuid) TO quorvel_student;
GRANT EXECUTE ON FUNCTION quorvel.is_own_session(bigint) TO quorvel_student;

-- Students insert, naming no id (the server numbers the sessions) and no
-- student (it is the login role).
GRANT INSERT (uuid, seed, mode, started_at) ON quorvel.sessions
  TO quorvel_student;
GRANT INSERT ON quorvel.turns TO quorvel_student;
GRANT SELECT ON quorvel.sessions, quorvel.turns, quorvel.attempts
  TO quorvel_teacher;

ALTER TABLE quorvel.sessions ENABLE ROW LEVEL SECURITY;
ALTER TABLE quorvel.turns ENABLE ROW LEVEL SECURITY;

CREATE POLICY student_adds_own_sessions ON quorvel.sessions
  FOR INSERT TO quorvel_student
  WITH CHECK (student = session_user);
CREATE POLICY student_adds_turns_to_own_sessions ON quorvel.turns
  FOR INSERT TO quorvel_student
  WITH CHECK (quorvel.is_own_session(session));
CREATE POLICY teacher_reads_sessions ON quorvel.sessions
  FOR SELECT TO quorvel_teacher
  USING (true);
CREATE POLICY teacher_reads_turns ON quorvel.turns
  FOR SELECT TO quorvel_teacher
  USING (true);

COMMIT;
