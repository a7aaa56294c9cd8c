#include <gtest/gtest.h>

#include "quorvel/record/postgresql_module.h"
#include "quorvel/record/postgresql_record.h"
#include "quorvel/record/record.h"

namespace quorvel {
namespace {

TEST(LocationTest, ServersAreNamedByTheirUriWithoutItsQuery) {
  const struct {
    std::string_view location;
    bool server;
    std::string_view shown;
  } kCases[] = {
      {"class.db", false, "class.db"},
      {"what?.db", false, "what?.db"},
      {"postgresql.db", false, "postgresql.db"},
      {"postgresql:/x", false, "postgresql:/x"},
      {"postgresql://alice@db/quorvel", true, "postgresql://alice@db/quorvel"},
      {"postgres://alice@/quorvel?host=/run/pg&sslmode=require", true,
       "postgres://alice@/quorvel"},
      {"postgresql://?service=school", true, "postgresql://"},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.server, isServerLocation(row.location)) << row.location;
    EXPECT_EQ(row.shown, shownLocation(row.location)) << row.location;
  }
}

TEST(LocationTest, APasswordInAUriIsMisuse) {
  const std::string refusal =
      "give the password in ~/.pgpass or PGPASSFILE, not on the command line";
  const struct {
    const char* location;
    bool refused;
  } kCases[] = {
      {"class.db", false},
      {"alice:secret@x.db", false},  // a file name, whatever it holds
      {"postgresql://alice@/quorvel?host=/tmp", false},
      {"postgresql://alice:secret@/quorvel", true},
      {"postgres://alice:@/quorvel", false},  // an empty password is none
      {"postgresql:///quorvel?user=alice&password=secret", true},
      {"postgresql:///quorvel?%70assword=secret", true},
  };
  for (const auto& row : kCases) {
    const std::optional<std::string> complaint = locationMisuse(row.location);
    EXPECT_EQ(row.refused, complaint.has_value()) << row.location;
    if (complaint) {
      EXPECT_EQ(refusal, *complaint) << row.location;
    }
  }
}

// A message names the server without the values of the URI's query: each
// value, %-decoded, is replaced where it stands as a whole value, and left
// inside a longer word; the socket folder, a value the message holds only
// part of, a parameter without one, and the URI's other parts are left.
TEST(LocationTest, MessagesLoseTheValuesOfTheUrisQuery) {
  const struct {
    std::string_view uri;
    std::string_view message;
    std::string_view shown;
  } kCases[] = {
      {"postgresql://alice@/quorvel",
       "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed",
       "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed"},
      {"postgresql://alice@/quorvel?host=/run/pg",
       "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No "
       "such file or directory",
       "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No "
       "such file or directory"},
      {"postgresql://alice@/quorvel?host=%2Frun%2Fpg%20one&sslcert=%2Fa%20b",
       "socket \"/run/pg one/.s.PGSQL.5432\" and /a b again",
       "socket \"/run/pg one/.s.PGSQL.5432\" and ... again"},
      {"postgres://alice@/quorvel?host=/run/pg&sslrootcert=/home/a/ca.pem"
       "&service=school",
       "server at /run/pg: could not read root certificate file "
       "\"/home/a/ca.pem\" for school",
       "server at /run/pg: could not read root certificate file \"...\" for "
       "..."},
      {"postgresql:///quorvel?application_name=a%26b&host=db.school",
       "a&b at db.school", "... at ..."},
      {"postgresql:///quorvel?password=conn&options=ction",
       "connection to conn failed: ction", "connection to ... failed: ..."},
      {"postgresql:///quorvel?host=&sslmode&connect_timeout=10",
       "timeout expired after 10 seconds at quorvel, 100 ms each",
       "timeout expired after ... seconds at quorvel, 100 ms each"},
      {"postgresql:///quorvel?service=%zz%2", "no such service %zz%2",
       "no such service ..."},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.shown, withoutQueryValues(std::string(row.message), row.uri))
        << row.uri;
  }
}

// What a message from libpq or the server comes to: its first line, without
// the severity the server puts before it.
TEST(LocationTest, MessagesAreTheirFirstLineWithoutTheirSeverity) {
  const struct {
    const char* message;
    std::string_view line;
  } kCases[] = {
      {"ERROR:  permission denied for table turns\n",
       "permission denied for table turns"},
      {"FATAL:  terminating connection due to administrator command\n",
       "terminating connection due to administrator command"},
      {"FATAL:  role \"carl\" does not exist\nDETAIL:  none\n",
       "role \"carl\" does not exist"},
      {"server closed the connection unexpectedly\n\tThis probably means\n",
       "server closed the connection unexpectedly"},
      {"connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: "
       "FATAL:  database \"x\" does not exist\n",
       "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  "
       "database \"x\" does not exist"},
      {"WARNING:  ERROR:  not a prefix\n", "WARNING:  ERROR:  not a prefix"},
      {"no line break", "no line break"},
      {"ERROR:  \n", "connection failed"},
      {"\nthe second line", "connection failed"},
      {"", "connection failed"},
      {nullptr, "connection failed"},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.line, firstMessageLine(row.message))
        << (row.message != nullptr ? row.message : "nullptr");
  }
}

}  // namespace
}  // namespace quorvel
