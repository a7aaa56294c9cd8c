-- The quorvel record on a PostgreSQL server, for a school. Run it as the
-- database's owner, in an empty database, to set the record up, and again
-- on a record of an earlier version, to upgrade it in place, every session
-- kept:
--
--   psql -v ON_ERROR_STOP=1 -d quorvel -f /usr/share/quorvel/quorvel-postgresql.sql
--
-- It creates the schema quorvel, with the same tables, indexes and view as a
-- record file, the mark that says which application and schema version the
-- database holds, the banks classic and bonding, and two roles without
-- login: quorvel_student and quorvel_teacher. Each student is then a login
-- role in quorvel_student and each teacher one in quorvel_teacher:
--
--   CREATE ROLE alice LOGIN IN ROLE quorvel_student;
--   CREATE ROLE mr_lee LOGIN IN ROLE quorvel_teacher;
--
-- The server, not the quiz, decides who may do what. A student's name is its
-- login role (session_user, which SET ROLE cannot change). A student may add
-- sessions of its own and turns to its own sessions, and nothing else: it
-- reads no row, its own included, and changes or deletes none. A teacher
-- reads every row and writes none. Any other role can do neither. Only the
-- owner installs a bank (quorvel-audit --bank FILE --sql prints the
-- statements); everyone in the two roles reads the banks, which hold no one's
-- answers.

BEGIN;

CREATE SCHEMA IF NOT EXISTS quorvel;
REVOKE ALL ON SCHEMA quorvel FROM PUBLIC;
-- No role but the owner may create objects where others' queries could
-- find them: the default before PostgreSQL 15, which an upgrade keeps.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- The mark: one row naming the application and the schema version.
CREATE TABLE IF NOT EXISTS quorvel.application (
  application text NOT NULL CHECK (application = 'quorvel'),
  schema_version integer NOT NULL CHECK (schema_version >= 1)
);
CREATE UNIQUE INDEX IF NOT EXISTS application_once
  ON quorvel.application ((true));
-- A record made now starts at version 2, the first that this file made,
-- and is brought to the current one below, as an older record is.
INSERT INTO quorvel.application (application, schema_version)
VALUES ('quorvel', 2) ON CONFLICT DO NOTHING;
DO $$
BEGIN
  IF (SELECT schema_version FROM quorvel.application) > 3 THEN
    RAISE EXCEPTION 'the quorvel record is of a newer version';
  END IF;
END $$;

CREATE TABLE IF NOT EXISTS quorvel.sessions (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uuid uuid NOT NULL UNIQUE,
  student text NOT NULL DEFAULT session_user,
  seed bigint NOT NULL CHECK (seed BETWEEN 0 AND 4294967295),
  mode text NOT NULL CHECK (mode IN ('default', 'strict')),
  started_at timestamptz NOT NULL
);

CREATE TABLE IF NOT EXISTS quorvel.turns (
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
CREATE INDEX IF NOT EXISTS turns_by_item ON quorvel.turns (substance, question_id, correct,
  settled);
CREATE INDEX IF NOT EXISTS sessions_by_student ON quorvel.sessions (student);

-- Version 3: the banks, each under the SHA-256 of its exact text, which the
-- server checks; every session refers to the bank it played, the sessions
-- from before banks to classic; turns of any bank's kinds and questions.
CREATE TABLE IF NOT EXISTS quorvel.banks (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  sha256 text NOT NULL UNIQUE
    CHECK (sha256 = encode(sha256(convert_to(text, 'UTF8')), 'hex')),
  name text NOT NULL,
  title text NOT NULL,
  text text NOT NULL
);

-- bank classic begins
-- Installs the bank classic in a quorvel record; a server that holds it already is left as it is.
SET standard_conforming_strings = on;
INSERT INTO quorvel.banks (sha256, name, title, text)
VALUES ('26e43c50194149cee8e29bfa0816672077a1be6db64c6113d6cdfaa96df5a297', 'classic', 'Year 11 chemical bonding', $quorvel_bank$# The built-in content of quorvel, as a bank: the same twelve questions and
# six kinds, the kinds in the built-in profile order. Played with --bank
# classic, it asks what --strict asks; only the kind draw differs, since a
# bank's draw takes its kinds in file order.
name = "classic"
title = "Year 11 chemical bonding"

[[kind]]
id = "Ionic"
is = "an ionic compound"

[[kind]]
id = "Covalent_Network"
is = "a covalent network solid"

[[kind]]
id = "Metallic"
is = "a metal"

[[kind]]
id = "Dipole_Dipole"
is = "a molecular substance with dipole-dipole attraction"

[[kind]]
id = "Hydrogen_Bonding"
is = "a molecular substance with hydrogen bonding"

[[kind]]
id = "Dispersion"
is = "a molecular substance with dispersion forces"

[[question]]  # question id 0
label = "Primary bonding type:"
text = "Which kind of primary bonding does it have?"
options = ["ionic", "covalent", "metallic"]
[question.answers]
Ionic = "ionic"
Covalent_Network = "covalent"
Metallic = "metallic"
Dipole_Dipole = "covalent"
Hydrogen_Bonding = "covalent"
Dispersion = "covalent"

[[question]]  # question id 1
label = "Secondary forces:"
text = "Which kind of secondary forces does it have?"
options = ["dispersion forces", "hydrogen bonding", "substance has primary bonding only"]
[question.answers]
Hydrogen_Bonding = "hydrogen bonding"
Dispersion = "dispersion forces"

[[question]]  # question id 2
label = "Secondary forces:"
text = "Which kind of secondary forces does it have?"
options = ["dispersion forces", "dipole-dipole attraction", "substance has primary bonding only"]
[question.answers]
Ionic = "substance has primary bonding only"
Covalent_Network = "substance has primary bonding only"
Metallic = "substance has primary bonding only"
Dipole_Dipole = "dipole-dipole attraction"
Dispersion = "dispersion forces"

[[question]]  # question id 3
label = "Made of:"
text = "Which elements is it most likely to be made of?"
options = ["only nonmetals", "metals and nonmetals", "only metals"]
[question.answers]
Ionic = "metals and nonmetals"
Covalent_Network = "only nonmetals"
Metallic = "only metals"
Dipole_Dipole = "only nonmetals"
Hydrogen_Bonding = "only nonmetals"
Dispersion = "only nonmetals"

[[question]]  # question id 4
label = "Melting/boiling point:"
text = "How high is its melting/boiling point likely to be?"
options = ["high", "low"]
[question.answers]
Ionic = "high"
Covalent_Network = "high"
Metallic = "high"
Dipole_Dipole = "low"
Hydrogen_Bonding = "low"
Dispersion = "low"

[[question]]  # question id 5
label = "State at room temperature:"
text = "Which state is it most likely to be at room temperature?"
options = ["solid", "liquid"]
[question.answers]
Ionic = "solid"
Covalent_Network = "solid"
Metallic = "solid"
Dipole_Dipole = "liquid"
Hydrogen_Bonding = "liquid"

[[question]]  # question id 6
label = "State at room temperature:"
text = "Which state is it most likely to be at room temperature?"
options = ["liquid", "gas"]
[question.answers]
Hydrogen_Bonding = "liquid"
Dispersion = "gas"

[[question]]  # question id 7
label = "State at room temperature:"
text = "Which state is it most likely to be at room temperature?"
options = ["solid", "gas"]
[question.answers]
Ionic = "solid"
Covalent_Network = "solid"
Metallic = "solid"
Dipole_Dipole = "gas"
Dispersion = "gas"

[[question]]  # question id 8
label = "Is:"
text = "Is it more likely to be malleable or brittle?"
options = ["malleable", "brittle"]
[question.answers]
Ionic = "brittle"
Covalent_Network = "brittle"
Metallic = "malleable"

[[question]]  # question id 9
label = "Conducts electricity:"
text = "Will it conduct electricity?"
options = ["always", "never", "only when not in solid form"]
[question.answers]
Ionic = "only when not in solid form"
Covalent_Network = "never"
Metallic = "always"
Dipole_Dipole = "never"
Hydrogen_Bonding = "never"
Dispersion = "never"

[[question]]  # question id 10
label = "Has polar molecules:"
text = "Are its molecules polar?"
options = ["yes", "no"]
[question.answers]
Dipole_Dipole = "yes"
Hydrogen_Bonding = "yes"
Dispersion = "no"

[[question]]  # question id 11
label = "Structure:"
text = "Which structure is it more likely to have?"
options = ["continuous", "molecular"]
[question.answers]
Ionic = "continuous"
Covalent_Network = "continuous"
Metallic = "continuous"
Dipole_Dipole = "molecular"
Hydrogen_Bonding = "molecular"
Dispersion = "molecular"
$quorvel_bank$)
ON CONFLICT (sha256) DO NOTHING;
-- bank classic ends
-- bank bonding begins
-- Installs the bank bonding in a quorvel record; a server that holds it already is left as it is.
SET standard_conforming_strings = on;
INSERT INTO quorvel.banks (sha256, name, title, text)
VALUES ('7fc995b813efd2801bc4948864e4d16df89dd0738f857d5681c2258c6b235da8', 'bonding', 'Year 11 chemical bonding: structure and properties', $quorvel_bank$# Year 11 chemical bonding: thirteen kinds of substance and twelve
# properties, each answer checked against what a Year 11 course teaches
# (VCE Chemistry Unit 1, AQA GCSE Chemistry 4.2 "Bonding, structure, and the
# properties of matter", IB Chemistry SL bonding). Comments cite AQA and the
# 2016 IB guide (topic 4) by number where the point is there; AQA does not
# teach intermolecular forces by type, so those cite IB 4.4, and a point
# taught but not worded in either is stated plainly. A kind is left out of a
# question wherever the Year 11 answer is doubtful or has a well-known
# exception; the comment on each question says which kinds are left out and
# why. Questions about molecules (forces, polarity, H on N/O/F) are answered
# by molecular kinds only, the solution question by kinds that dissolve in
# water, and the hammering question by kinds that are solid at room
# temperature, so that each of those facts, when shown, says so too.
name = "bonding"
title = "Year 11 chemical bonding: structure and properties"

[[kind]]
id = "Ionic"
is = "an ionic compound such as sodium chloride"

[[kind]]
id = "Metallic"
is = "a metal such as copper"

[[kind]]
id = "Covalent_Network"
is = "a covalent network solid such as diamond"

[[kind]]
id = "Covalent_Network_Silica"
is = "a covalent network solid such as silicon dioxide (silica)"

[[kind]]
id = "Covalent_Layers"
is = "a covalent layer lattice such as graphite"

[[kind]]
id = "Dispersion_Solid"
is = "a molecular solid with dispersion forces such as iodine"

[[kind]]
id = "Dispersion_Liquid"
is = "a molecular liquid with dispersion forces such as hexane"

[[kind]]
id = "Dispersion_Gas"
is = "a molecular gas with dispersion forces such as methane"

[[kind]]
id = "Dipole_Liquid"
is = "a molecular liquid with dipole-dipole attraction such as propanone (acetone)"

[[kind]]
id = "Dipole_Gas"
is = "a molecular gas with dipole-dipole attraction such as hydrogen chloride"

[[kind]]
id = "HBond_Solid"
is = "a molecular solid with hydrogen bonding such as sucrose (table sugar)"

[[kind]]
id = "HBond_Liquid"
is = "a molecular liquid with hydrogen bonding such as ethanol"

[[kind]]
id = "HBond_Gas"
is = "a molecular gas with hydrogen bonding such as ammonia"

# question id 0: every kind.
[[question]]
label = "Primary bonding type:"
text = "Which kind of primary bonding does it have?"
options = ["ionic", "covalent", "metallic"]
[question.answers]
Ionic = "ionic"                       # AQA 4.2.1.2: a metal and a nonmetal form ions by transferring electrons
Metallic = "metallic"                 # AQA 4.2.1.5: metals are positive ions in a sea of delocalised electrons
Covalent_Network = "covalent"         # AQA 4.2.3.1: in diamond each carbon forms four covalent bonds
Covalent_Network_Silica = "covalent"  # AQA 4.2.2.6: silicon dioxide is a giant covalent structure
Covalent_Layers = "covalent"          # AQA 4.2.3.2: in graphite each carbon forms three covalent bonds
Dispersion_Solid = "covalent"         # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
Dispersion_Liquid = "covalent"        # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
Dispersion_Gas = "covalent"           # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
Dipole_Liquid = "covalent"            # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
Dipole_Gas = "covalent"               # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
HBond_Solid = "covalent"              # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
HBond_Liquid = "covalent"             # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
HBond_Gas = "covalent"                # AQA 4.2.1.4: nonmetal atoms in a molecule share pairs of electrons
[question.because]
Ionic = "its metal atoms give electrons to its nonmetal atoms, making positive and negative ions that attract each other strongly"
Metallic = "its atoms give up their outer electrons, leaving positive ions held together by a sea of delocalised electrons"
Covalent_Network = "each carbon atom shares pairs of electrons with four other carbon atoms"
Covalent_Network_Silica = "each silicon atom shares pairs of electrons with four oxygen atoms, and each oxygen atom with two silicon atoms"
Covalent_Layers = "each carbon atom shares pairs of electrons with three other carbon atoms in its layer"
Dispersion_Solid = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
Dispersion_Liquid = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
Dispersion_Gas = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
Dipole_Liquid = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
Dipole_Gas = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
HBond_Solid = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
HBond_Liquid = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"
HBond_Gas = "the nonmetal atoms inside each of its molecules are joined by shared pairs of electrons"

# question id 1: every kind.
[[question]]
label = "Structure:"
text = "Which structure does it have?"
options = ["ionic lattice", "metallic lattice", "covalent network (3D)", "covalent layers", "separate molecules"]
[question.answers]
Ionic = "ionic lattice"                           # AQA 4.2.1.3: ionic compounds are giant structures of ions (a lattice)
Metallic = "metallic lattice"                     # AQA 4.2.1.5: metals are giant structures of atoms in a regular pattern
Covalent_Network = "covalent network (3D)"        # AQA 4.2.3.1: diamond is a giant covalent structure
Covalent_Network_Silica = "covalent network (3D)" # AQA 4.2.2.6: silicon dioxide is a giant covalent structure
Covalent_Layers = "covalent layers"               # AQA 4.2.3.2: graphite has layers of hexagonal rings
Dispersion_Solid = "separate molecules"           # AQA 4.2.2.4: small molecules held together by intermolecular forces
Dispersion_Liquid = "separate molecules"          # AQA 4.2.2.4: small molecules held together by intermolecular forces
Dispersion_Gas = "separate molecules"             # AQA 4.2.2.4: small molecules held together by intermolecular forces
Dipole_Liquid = "separate molecules"              # AQA 4.2.2.4: small molecules held together by intermolecular forces
Dipole_Gas = "separate molecules"                 # AQA 4.2.2.4: small molecules held together by intermolecular forces
HBond_Solid = "separate molecules"                # plain: sucrose is a simple molecular (not giant) substance
HBond_Liquid = "separate molecules"               # AQA 4.2.2.4: small molecules held together by intermolecular forces
HBond_Gas = "separate molecules"                  # AQA 4.2.2.4: small molecules held together by intermolecular forces
[question.because]
Ionic = "its positive and negative ions are packed in a regular 3D pattern, each one surrounded by ions of the opposite charge"
Metallic = "its positive ions are packed in a regular pattern, surrounded by a sea of delocalised electrons"
Covalent_Network = "every carbon atom is covalently bonded to four others, making one giant 3D network with no separate molecules"
Covalent_Network_Silica = "every silicon and oxygen atom is covalently bonded into one giant 3D network with no separate molecules"
Covalent_Layers = "each carbon atom bonds to three others in flat layers of hexagons, and there are no covalent bonds between the layers"
Dispersion_Solid = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
Dispersion_Liquid = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
Dispersion_Gas = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
Dipole_Liquid = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
Dipole_Gas = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
HBond_Solid = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
HBond_Liquid = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"
HBond_Gas = "its atoms are covalently bonded into separate molecules, which attract each other only by weaker intermolecular forces"

# question id 2: every kind. Silicon is called a metalloid in some courses,
# but of these three options "only nonmetals" is the one for silicon dioxide.
[[question]]
label = "Made of:"
text = "Which elements is it most likely to be made of?"
options = ["only nonmetals", "metals and nonmetals", "only metals"]
[question.answers]
Ionic = "metals and nonmetals"        # AQA 4.2.1.1: ionic bonding occurs in compounds of metals with nonmetals
Metallic = "only metals"              # AQA 4.2.1.1: metallic bonding occurs in metallic elements and alloys
Covalent_Network = "only nonmetals"   # AQA 4.2.3.1: diamond is made only of carbon atoms
Covalent_Network_Silica = "only nonmetals"  # plain: Si and O bond covalently; Si, a metalloid in some courses, bonds like a nonmetal
Covalent_Layers = "only nonmetals"    # AQA 4.2.3.2: graphite is made only of carbon atoms
Dispersion_Solid = "only nonmetals"   # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
Dispersion_Liquid = "only nonmetals"  # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
Dispersion_Gas = "only nonmetals"     # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
Dipole_Liquid = "only nonmetals"      # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
Dipole_Gas = "only nonmetals"         # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
HBond_Solid = "only nonmetals"        # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
HBond_Liquid = "only nonmetals"       # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
HBond_Gas = "only nonmetals"          # AQA 4.2.1.1: covalent bonding occurs in most nonmetallic elements and their compounds
[question.because]
Ionic = "ionic bonds form when a metal atom transfers electrons to a nonmetal atom, as sodium does to chlorine"
Metallic = "metallic bonding holds together the atoms of metals, which lose their outer electrons easily"
Covalent_Network = "it is made only of carbon, a nonmetal, and nonmetal atoms bond to each other by sharing electrons"
Covalent_Network_Silica = "silicon (a metalloid that bonds like a nonmetal) and oxygen share electrons in covalent bonds rather than forming ions"
Covalent_Layers = "it is made only of carbon, a nonmetal, and nonmetal atoms bond to each other by sharing electrons"
Dispersion_Solid = "covalent molecules form when nonmetal atoms share electrons with each other"
Dispersion_Liquid = "covalent molecules form when nonmetal atoms share electrons with each other"
Dispersion_Gas = "covalent molecules form when nonmetal atoms share electrons with each other"
Dipole_Liquid = "covalent molecules form when nonmetal atoms share electrons with each other"
Dipole_Gas = "covalent molecules form when nonmetal atoms share electrons with each other"
HBond_Solid = "covalent molecules form when nonmetal atoms share electrons with each other"
HBond_Liquid = "covalent molecules form when nonmetal atoms share electrons with each other"
HBond_Gas = "covalent molecules form when nonmetal atoms share electrons with each other"

# question id 3: molecular kinds only; the others are not made of molecules
# (graphite's layers attract each other weakly, but they are not molecules).
[[question]]
label = "Strongest force between its molecules:"
text = "What is the strongest force between its molecules?"
options = ["dispersion forces", "dipole-dipole attraction", "hydrogen bonding"]
[question.answers]
Dispersion_Solid = "dispersion forces"         # IB 4.4: nonpolar molecules attract only by dispersion forces
Dispersion_Liquid = "dispersion forces"        # IB 4.4: nonpolar molecules attract only by dispersion forces
Dispersion_Gas = "dispersion forces"           # IB 4.4: nonpolar molecules attract only by dispersion forces
Dipole_Liquid = "dipole-dipole attraction"     # IB 4.4: polar molecules also attract by dipole-dipole forces
Dipole_Gas = "dipole-dipole attraction"        # IB 4.4: polar molecules also attract by dipole-dipole forces
HBond_Solid = "hydrogen bonding"               # IB 4.4: H bonded to N, O or F gives hydrogen bonding, the strongest
HBond_Liquid = "hydrogen bonding"              # IB 4.4: H bonded to N, O or F gives hydrogen bonding, the strongest
HBond_Gas = "hydrogen bonding"                 # IB 4.4: H bonded to N, O or F gives hydrogen bonding, the strongest
[question.because]
Dispersion_Solid = "its molecules are nonpolar, so dispersion forces are the only forces between them"
Dispersion_Liquid = "its molecules are nonpolar, so dispersion forces are the only forces between them"
Dispersion_Gas = "its molecules are nonpolar, so dispersion forces are the only forces between them"
Dipole_Liquid = "its molecules are polar but have no H bonded to N, O or F, so the attraction between their dipoles is the strongest force"
Dipole_Gas = "its molecules are polar but have no H bonded to N, O or F, so the attraction between their dipoles is the strongest force"
HBond_Solid = "its molecules have H bonded to O, so hydrogen bonds, the strongest intermolecular force, form between them"
HBond_Liquid = "its molecules have H bonded to O, so hydrogen bonds, the strongest intermolecular force, form between them"
HBond_Gas = "its molecules have H bonded to N, so hydrogen bonds, the strongest intermolecular force, form between them"

# question id 4: molecular kinds only; polarity of a molecule is asked of
# substances made of molecules.
[[question]]
label = "Polar molecules:"
text = "Are its molecules polar?"
options = ["yes", "no"]
[question.answers]
Dispersion_Solid = "no"   # IB 4.2: bond polarity comes from a difference in electronegativity; I-I has none
Dispersion_Liquid = "no"  # plain: hydrocarbons are nonpolar; C and H have almost the same electronegativity
Dispersion_Gas = "no"     # plain: a symmetric molecule such as CH4 is nonpolar
Dipole_Liquid = "yes"     # plain: an unsymmetric molecule with a polar bond (C=O) is polar
Dipole_Gas = "yes"        # IB 4.2: bond polarity comes from a difference in electronegativity (H-Cl)
HBond_Solid = "yes"       # plain: an unsymmetric molecule with polar bonds (O-H) is polar
HBond_Liquid = "yes"      # plain: an unsymmetric molecule with polar bonds (O-H) is polar
HBond_Gas = "yes"         # plain: a pyramidal molecule with polar bonds (N-H) is polar
[question.because]
Dispersion_Solid = "the two atoms of an I2 molecule are the same, so they share their electrons equally"
Dispersion_Liquid = "carbon and hydrogen have almost the same electronegativity, so its C-H bonds are almost nonpolar"
Dispersion_Gas = "its C-H bonds are almost nonpolar and are arranged symmetrically, so the molecule is nonpolar"
Dipole_Liquid = "oxygen pulls the electrons of the C=O bond towards itself, giving the molecule a negative end and a positive end"
Dipole_Gas = "chlorine is more electronegative than hydrogen, so the molecule has a slightly negative end and a slightly positive end"
HBond_Solid = "its many polar O-H bonds are spread unevenly around the molecule, so their pulls do not cancel"
HBond_Liquid = "its polar O-H bond is at one end of the molecule, so the pulls do not cancel and one end is slightly negative"
HBond_Gas = "its N-H bonds are polar and the molecule is pyramidal, so their pulls do not cancel"

# question id 5: molecular kinds only, as question 4.
[[question]]
label = "H bonded to N, O or F:"
text = "Do its molecules have a hydrogen atom bonded directly to nitrogen, oxygen or fluorine?"
options = ["yes", "no"]
[question.answers]
Dispersion_Solid = "no"   # plain: I2 has no hydrogen atoms
Dispersion_Liquid = "no"  # plain: in a hydrocarbon every H is bonded to C
Dispersion_Gas = "no"     # plain: in a hydrocarbon every H is bonded to C
Dipole_Liquid = "no"      # plain: in propanone every H is bonded to C
Dipole_Gas = "no"         # plain: in HCl the H is bonded to Cl
HBond_Solid = "yes"       # plain: sucrose has O-H groups
HBond_Liquid = "yes"      # plain: ethanol has an O-H group
HBond_Gas = "yes"         # plain: ammonia has three N-H bonds
[question.because]
Dispersion_Solid = "an I2 molecule has no hydrogen atoms at all"
Dispersion_Liquid = "all of its hydrogen atoms are bonded to carbon"
Dispersion_Gas = "all of its hydrogen atoms are bonded to carbon"
Dipole_Liquid = "all of its hydrogen atoms are bonded to carbon, not to its oxygen atom"
Dipole_Gas = "its hydrogen atom is bonded to chlorine, which is not nitrogen, oxygen or fluorine"
HBond_Solid = "its O-H groups have hydrogen atoms bonded directly to oxygen"
HBond_Liquid = "its O-H group has a hydrogen atom bonded directly to oxygen"
HBond_Gas = "each of its three hydrogen atoms is bonded directly to nitrogen"

# question id 6: every kind. Diamond and graphite turn to gas without
# melting at ordinary pressure, but at a very high temperature, so "high"
# holds for them.
[[question]]
label = "Melting/boiling point:"
text = "Are its melting and boiling points high or relatively low?"
options = ["high", "relatively low"]
[question.answers]
Ionic = "high"                        # AQA 4.2.2.3: ionic compounds have high melting and boiling points
Metallic = "high"                     # AQA 4.2.2.7: most metals have high melting and boiling points
Covalent_Network = "high"             # AQA 4.2.3.1: diamond has a very high melting point
Covalent_Network_Silica = "high"      # AQA 4.2.2.6: giant covalent substances have very high melting points
Covalent_Layers = "high"              # AQA 4.2.2.6: giant covalent substances have very high melting points
Dispersion_Solid = "relatively low"   # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
Dispersion_Liquid = "relatively low"  # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
Dispersion_Gas = "relatively low"     # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
Dipole_Liquid = "relatively low"      # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
Dipole_Gas = "relatively low"         # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
HBond_Solid = "relatively low"        # plain: sugar melts easily when heated; salt does not
HBond_Liquid = "relatively low"       # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
HBond_Gas = "relatively low"          # AQA 4.2.2.4: small molecules have relatively low melting and boiling points
[question.because]
Ionic = "a lot of energy is needed to overcome the strong attraction between oppositely charged ions in every direction"
Metallic = "a lot of energy is needed to overcome the strong metallic bonding between its ions and delocalised electrons"
Covalent_Network = "turning it into a liquid or a gas means breaking a huge number of strong covalent bonds"
Covalent_Network_Silica = "melting it means breaking a huge number of strong covalent bonds"
Covalent_Layers = "turning it into a liquid or a gas means breaking a huge number of strong covalent bonds within its layers"
Dispersion_Solid = "melting or boiling it overcomes only the weak forces between its molecules, not the covalent bonds inside them"
Dispersion_Liquid = "melting or boiling it overcomes only the weak forces between its molecules, not the covalent bonds inside them"
Dispersion_Gas = "melting or boiling it overcomes only the weak forces between its molecules, not the covalent bonds inside them"
Dipole_Liquid = "melting or boiling it overcomes only the weak forces between its molecules, not the covalent bonds inside them"
Dipole_Gas = "melting or boiling it overcomes only the weak forces between its molecules, not the covalent bonds inside them"
HBond_Solid = "melting it overcomes only the forces between its molecules, not the covalent bonds inside them"
HBond_Liquid = "melting or boiling it overcomes only the forces between its molecules, not the covalent bonds inside them"
HBond_Gas = "melting or boiling it overcomes only the forces between its molecules, not the covalent bonds inside them"

# question id 7: every kind.
[[question]]
label = "State at room temperature:"
text = "Which state is it most likely to be at room temperature?"
options = ["solid", "liquid", "gas"]
[question.answers]
Ionic = "solid"                    # AQA 4.2.2.3: ionic compounds have high melting points (solids)
Metallic = "solid"                 # AQA 4.2.2.7: most metals have high melting points (solids)
Covalent_Network = "solid"         # AQA 4.2.2.6: giant covalent structures are solids
Covalent_Network_Silica = "solid"  # AQA 4.2.2.6: giant covalent structures are solids
Covalent_Layers = "solid"          # AQA 4.2.2.6: giant covalent structures are solids
Dispersion_Solid = "solid"         # IB 4.4: dispersion forces get stronger with more electrons (bigger molecules)
Dispersion_Liquid = "liquid"       # IB 4.4: dispersion forces get stronger with more electrons (bigger molecules)
Dispersion_Gas = "gas"             # AQA 4.2.2.4: small molecules are usually gases or liquids
Dipole_Liquid = "liquid"           # AQA 4.2.2.4: small molecules are usually gases or liquids
Dipole_Gas = "gas"                 # AQA 4.2.2.4: small molecules are usually gases or liquids
HBond_Solid = "solid"              # plain: sugar is a crystalline solid at room temperature
HBond_Liquid = "liquid"            # AQA 4.2.2.4: small molecules are usually gases or liquids
HBond_Gas = "gas"                  # AQA 4.2.2.4: small molecules are usually gases or liquids
[question.because]
Ionic = "strong ionic bonding holds its ions in fixed positions until far above room temperature"
Metallic = "strong metallic bonding holds its ions in place until far above room temperature"
Covalent_Network = "strong covalent bonds hold every atom in place in one giant structure"
Covalent_Network_Silica = "strong covalent bonds hold every atom in place in one giant structure"
Covalent_Layers = "strong covalent bonds hold every atom in place in giant layers"
Dispersion_Solid = "its big I2 molecules have many electrons, so the dispersion forces between them are strong enough to hold them in a solid"
Dispersion_Liquid = "its molecules are big enough for dispersion forces to hold them together as a liquid, but not as a solid"
Dispersion_Gas = "its small molecules have few electrons, so the dispersion forces between them are too weak to hold them together as a liquid"
Dipole_Liquid = "dipole-dipole attraction and dispersion forces hold its molecules together strongly enough to be a liquid"
Dipole_Gas = "its small molecules attract each other too weakly to stay together as a liquid, even with dipole-dipole attraction"
HBond_Solid = "its large molecules form many hydrogen bonds with each other, enough to hold them in a solid"
HBond_Liquid = "hydrogen bonds hold its molecules together strongly enough that it is a liquid at room temperature"
HBond_Gas = "its small molecules attract each other too weakly to stay together as a liquid, even with hydrogen bonding"

# question id 8: every kind.
[[question]]
label = "Conducts as a solid:"
text = "Does it conduct electricity as a solid?"
options = ["yes", "no"]
[question.answers]
Ionic = "no"                    # AQA 4.2.2.3: ions in the solid cannot move
Metallic = "yes"                # AQA 4.2.2.8: delocalised electrons carry charge through the metal
Covalent_Network = "no"         # AQA 4.2.3.1: diamond does not conduct electricity
Covalent_Network_Silica = "no"  # plain: silicon dioxide has no free electrons or ions
Covalent_Layers = "yes"         # AQA 4.2.3.2: graphite conducts; one delocalised electron per carbon atom
Dispersion_Solid = "no"         # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dispersion_Liquid = "no"        # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dispersion_Gas = "no"           # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dipole_Liquid = "no"            # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dipole_Gas = "no"               # AQA 4.2.2.4: small molecules do not conduct; no overall charge
HBond_Solid = "no"              # AQA 4.2.2.4: small molecules do not conduct; no overall charge
HBond_Liquid = "no"             # AQA 4.2.2.4: small molecules do not conduct; no overall charge
HBond_Gas = "no"                # AQA 4.2.2.4: small molecules do not conduct; no overall charge
[question.because]
Ionic = "its ions are held in fixed positions in the lattice, so they cannot move to carry charge"
Metallic = "its delocalised electrons are free to move through the structure and carry charge"
Covalent_Network = "all of its outer electrons are held in covalent bonds, so it has no free electrons or ions"
Covalent_Network_Silica = "all of its outer electrons are held in covalent bonds, so it has no free electrons or ions"
Covalent_Layers = "each carbon atom has one delocalised electron, free to move along the layers and carry charge"
Dispersion_Solid = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
Dispersion_Liquid = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
Dispersion_Gas = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
Dipole_Liquid = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
Dipole_Gas = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
HBond_Solid = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
HBond_Liquid = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"
HBond_Gas = "its molecules have no overall charge and it has no free electrons, so nothing can carry charge"

# question id 9: left out: Covalent_Network (diamond) and Covalent_Layers
# (graphite), which do not melt at ordinary pressure.
[[question]]
label = "Conducts as a liquid:"
text = "Does it conduct electricity as a liquid (melted, if it is a solid at room temperature)?"
options = ["yes", "no"]
[question.answers]
Ionic = "yes"                   # AQA 4.2.2.3: when melted, ionic compounds conduct; the ions are free to move
Metallic = "yes"                # plain: delocalised electrons still carry charge in a molten metal
Covalent_Network_Silica = "no"  # plain: molten silicon dioxide has no free ions or electrons
Dispersion_Solid = "no"         # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dispersion_Liquid = "no"        # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dispersion_Gas = "no"           # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dipole_Liquid = "no"            # AQA 4.2.2.4: small molecules do not conduct; no overall charge
Dipole_Gas = "no"               # AQA 4.2.2.4: small molecules do not conduct; pure liquid HCl has no ions
HBond_Solid = "no"              # AQA 4.2.2.4: small molecules do not conduct; no overall charge
HBond_Liquid = "no"             # AQA 4.2.2.4: small molecules do not conduct; no overall charge
HBond_Gas = "no"                # AQA 4.2.2.4: small molecules do not conduct; no overall charge
[question.because]
Ionic = "when it melts, its ions are free to move and carry charge"
Metallic = "its delocalised electrons can still move and carry charge when it is melted"
Covalent_Network_Silica = "melting it does not make any ions or free electrons, so nothing can carry charge"
Dispersion_Solid = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
Dispersion_Liquid = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
Dispersion_Gas = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
Dipole_Liquid = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
Dipole_Gas = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
HBond_Solid = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
HBond_Liquid = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"
HBond_Gas = "as a liquid it is still made of neutral molecules with no free ions or electrons, so nothing can carry charge"

# question id 10: kinds that dissolve in water only, so the fact says that
# it dissolves. Left out: the kinds that do not dissolve (Covalent_Network,
# Covalent_Network_Silica, Covalent_Layers, Dispersion_Liquid: hexane does
# not mix with water, Dispersion_Gas: methane is insoluble), and
# Metallic (a reactive metal such as sodium reacts with water),
# Dispersion_Solid (iodine dissolves slightly) and HBond_Gas (ammonia
# solution conducts only a little: it makes few ions). Hydrogen chloride is
# in, with "yes": it reacts with water to make ions, and hydrochloric acid
# conducts, which students meet with acids; so a molecular substance's
# solution is never settled as "no" while it could still be hydrogen
# chloride.
[[question]]
label = "Solution in water conducts:"
text = "When it is dissolved in water, does the solution conduct electricity?"
options = ["yes", "no"]
[question.answers]
Ionic = "yes"         # AQA 4.2.2.3: when dissolved in water, ionic compounds conduct; the ions are free to move
Dipole_Liquid = "no"  # plain: a molecular substance that dissolves without reacting forms no ions
Dipole_Gas = "yes"    # plain: hydrogen chloride ionises in water; hydrochloric acid is a strong acid and conducts
HBond_Solid = "no"    # plain: a sugar solution does not conduct; sugar dissolves as molecules
HBond_Liquid = "no"   # plain: a molecular substance that dissolves without reacting forms no ions
[question.because]
Ionic = "when it dissolves, its ions separate and are free to move through the water and carry charge"
Dipole_Liquid = "it dissolves as whole neutral molecules, not ions, so nothing in the solution can carry charge"
Dipole_Gas = "its molecules react with water to form hydrogen ions and chloride ions, and these ions carry the charge"
HBond_Solid = "it dissolves as whole neutral molecules, not ions, so nothing in the solution can carry charge"
HBond_Liquid = "it dissolves as whole neutral molecules, not ions, so nothing in the solution can carry charge"

# question id 11: kinds that are solid at room temperature only, so the
# fact says that it is a solid.
[[question]]
label = "When hammered:"
text = "What happens when it is hammered (as a solid)?"
options = ["it flattens or bends into a new shape", "it shatters or crumbles"]
[question.answers]
Ionic = "it shatters or crumbles"                   # plain: ionic solids are brittle; like charges repel when layers shift
Metallic = "it flattens or bends into a new shape"  # AQA 4.2.2.7: layers of atoms in a metal can slide, so metals can be bent and shaped
Covalent_Network = "it shatters or crumbles"        # plain: covalent network solids are hard and brittle
Covalent_Network_Silica = "it shatters or crumbles" # plain: covalent network solids are hard and brittle
Covalent_Layers = "it shatters or crumbles"         # AQA 4.2.3.2: graphite is soft and slippery (layers slide); plain: it is not malleable
Dispersion_Solid = "it shatters or crumbles"        # plain: molecular solids are soft and crumble; weak forces between molecules
HBond_Solid = "it shatters or crumbles"             # plain: molecular solids are soft and crumble; weak forces between molecules
[question.because]
Ionic = "if a layer of ions is pushed along, ions with the same charge line up and repel, so the crystal breaks apart (it is brittle)"
Metallic = "its layers of positive ions can slide over each other while the delocalised electrons keep holding them together"
Covalent_Network = "every atom is locked in place by strong covalent bonds in all directions, so it cannot bend and breaks instead"
Covalent_Network_Silica = "every atom is locked in place by strong covalent bonds in all directions, so it cannot bend and breaks instead"
Covalent_Layers = "its layers are held together only weakly and slide off each other, so it flakes apart instead of bending into a new shape"
Dispersion_Solid = "its molecules are held in the crystal only by weak forces, so the crystal crumbles instead of bending into a new shape"
HBond_Solid = "its molecules are held in the crystal only by intermolecular forces, so the crystal crumbles instead of bending into a new shape"
$quorvel_bank$)
ON CONFLICT (sha256) DO NOTHING;
-- bank bonding ends

ALTER TABLE quorvel.sessions
  ADD COLUMN IF NOT EXISTS bank bigint REFERENCES quorvel.banks (id);
UPDATE quorvel.sessions SET bank = (SELECT id FROM quorvel.banks
  WHERE sha256 = '26e43c50194149cee8e29bfa0816672077a1be6db64c6113d6cdfaa96df5a297')
WHERE bank IS NULL;
ALTER TABLE quorvel.sessions ALTER COLUMN bank SET NOT NULL;
ALTER TABLE quorvel.sessions DROP CONSTRAINT sessions_mode_check,
  ADD CONSTRAINT sessions_mode_check
    CHECK (mode IN ('default', 'strict', 'bank', 'adaptive'));
ALTER TABLE quorvel.turns DROP CONSTRAINT turns_substance_check,
  ADD CONSTRAINT turns_substance_check
    CHECK (length(substance) BETWEEN 1 AND 200);
ALTER TABLE quorvel.turns DROP CONSTRAINT turns_question_id_check,
  ADD CONSTRAINT turns_question_id_check CHECK (question_id BETWEEN 0 AND 63);
-- Times as the file record allows them: from 1970 to a day past the
-- server's clock, so that no row can stretch or stop the teacher's report
-- (infinity, a year 294276, a date BC). Rows from before the check are
-- left for the report to judge.
ALTER TABLE quorvel.sessions DROP CONSTRAINT IF EXISTS sessions_started_at_check,
  ADD CONSTRAINT sessions_started_at_check
    CHECK (started_at >= '1970-01-01 00:00:00+00'
           AND started_at <= pg_catalog.now() + interval '1 day') NOT VALID;
ALTER TABLE quorvel.turns DROP CONSTRAINT IF EXISTS turns_answered_at_check,
  ADD CONSTRAINT turns_answered_at_check
    CHECK (answered_at >= '1970-01-01 00:00:00+00'
           AND answered_at <= pg_catalog.now() + interval '1 day') NOT VALID;
UPDATE quorvel.application SET schema_version = 3;

-- For people and their own queries, with the rights of whoever reads it.
CREATE OR REPLACE VIEW quorvel.attempts WITH (security_invoker = true) AS
SELECT s.student AS student, s.id AS session, s.seed AS seed,
  t.turn AS turn, s.mode AS mode, t.answered_at AS answered_at,
  t.substance AS substance, t.facts AS facts,
  t.question_id AS question_id, t.question AS question,
  t.options AS options, t.entry AS entry, t.answer AS answer,
  t.correct AS correct, t.settled AS settled,
  s.started_at AS started_at, s.uuid AS session_uuid, b.name AS bank
FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
  JOIN quorvel.banks AS b ON b.id = s.bank;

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
GRANT SELECT ON quorvel.application, quorvel.banks
  TO quorvel_student, quorvel_teacher;

-- The id of the session with `session_uuid` when it is the caller's own,
-- else NULL, which the NOT NULL of turns.session refuses. A student reads no
-- session, so it finds its own through this function, which reads with the
-- owner's rights and answers for the login role alone.
CREATE OR REPLACE FUNCTION quorvel.own_session(session_uuid uuid) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT id FROM quorvel.sessions
  WHERE uuid = session_uuid AND student = session_user
$$;

-- Whether the session `session_id` is the caller's own: the turns' policy.
CREATE OR REPLACE FUNCTION quorvel.is_own_session(session_id bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT EXISTS (SELECT FROM quorvel.sessions
                 WHERE id = session_id AND student = session_user)
$$;

-- Whether the caller's own session `session_uuid` holds turn `turn_number`
-- with what the quiz showed and the student typed: a quiz whose connection
-- was lost stores the turn again, and a turn that the server had stored
-- before the answer was lost is that same turn, not a second one.
CREATE OR REPLACE FUNCTION quorvel.own_turn_is(session_uuid uuid,
  turn_number integer, turn_substance text, turn_facts text,
  turn_question_id integer, turn_question text, turn_options text,
  turn_entry bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT EXISTS (SELECT FROM quorvel.turns AS t
                 JOIN quorvel.sessions AS s ON s.id = t.session
                 WHERE s.uuid = session_uuid AND s.student = session_user
                   AND t.turn = turn_number AND t.substance = turn_substance
                   AND t.facts = turn_facts
                   AND t.question_id = turn_question_id
                   AND t.question = turn_question
                   AND t.options = turn_options AND t.entry = turn_entry)
$$;

REVOKE ALL ON FUNCTION quorvel.own_session(uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION quorvel.is_own_session(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION quorvel.own_session(uuid) TO quorvel_student;
GRANT EXECUTE ON FUNCTION quorvel.is_own_session(bigint) TO quorvel_student;
REVOKE ALL ON FUNCTION quorvel.own_turn_is(uuid, integer, text, text, integer,
  text, text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION quorvel.own_turn_is(uuid, integer, text, text,
  integer, text, text, bigint) TO quorvel_student;

-- Students insert, naming no id (the server numbers the sessions) and no
-- student (it is the login role).
GRANT INSERT (uuid, seed, mode, started_at, bank) ON quorvel.sessions
  TO quorvel_student;
GRANT INSERT ON quorvel.turns TO quorvel_student;
GRANT SELECT ON quorvel.sessions, quorvel.turns, quorvel.attempts
  TO quorvel_teacher;

ALTER TABLE quorvel.sessions ENABLE ROW LEVEL SECURITY;
ALTER TABLE quorvel.turns ENABLE ROW LEVEL SECURITY;

DROP POLICY IF EXISTS student_adds_own_sessions ON quorvel.sessions;
CREATE POLICY student_adds_own_sessions ON quorvel.sessions
  FOR INSERT TO quorvel_student
  WITH CHECK (student = session_user);
DROP POLICY IF EXISTS student_adds_turns_to_own_sessions ON quorvel.turns;
CREATE POLICY student_adds_turns_to_own_sessions ON quorvel.turns
  FOR INSERT TO quorvel_student
  WITH CHECK (quorvel.is_own_session(session));
DROP POLICY IF EXISTS teacher_reads_sessions ON quorvel.sessions;
CREATE POLICY teacher_reads_sessions ON quorvel.sessions
  FOR SELECT TO quorvel_teacher
  USING (true);
DROP POLICY IF EXISTS teacher_reads_turns ON quorvel.turns;
CREATE POLICY teacher_reads_turns ON quorvel.turns
  FOR SELECT TO quorvel_teacher
  USING (true);

COMMIT;
