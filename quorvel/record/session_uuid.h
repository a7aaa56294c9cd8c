// A session's identity: a random version-4 UUID, so that a session counts
// once however many records hold a copy of it. Internal to quorvel/record.

#ifndef QUORVEL_RECORD_SESSION_UUID_H_
#define QUORVEL_RECORD_SESSION_UUID_H_

#include <string>

namespace quorvel {

// Sets `uuid` to a new random version-4 UUID in its canonical lower-case
// form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"), from the system's random
// source (getrandom). False, with `reason`, when that source fails.
bool newSessionUuid(std::string& uuid, std::string& reason);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_SESSION_UUID_H_
