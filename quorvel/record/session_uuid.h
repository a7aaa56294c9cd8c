// A session's identity: a random version-4 UUID, so that a session counts
// once however many records hold a copy of it. Internal to quorvel/record.

#ifndef QUORVEL_RECORD_SESSION_UUID_H_
#define QUORVEL_RECORD_SESSION_UUID_H_

#include <string>
#include <string_view>

namespace quorvel {

// Sets `uuid` to a new random version-4 UUID in its canonical lower-case
// form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"), from the system's random
// source (getrandom). False, with `reason`, when that source fails.
bool newSessionUuid(std::string& uuid, std::string& reason);

// Whether `text` is a UUID in that canonical form: 32 lower-case hex digits
// in groups of 8, 4, 4, 4 and 12, joined by '-'.
bool canonicalUuid(std::string_view text);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_SESSION_UUID_H_
