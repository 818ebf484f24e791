#pragma once

#include <QString>

#include <optional>

// How far a row's job has come, in percent (0 to 100), as its status text
// says: the share received of a download ("Downloading 12.34MB(45%)") or the
// share done of a conversion ("Convertting (45%)"). The list's rows hold the
// state only as this text. Any other text, a conversion that does not know
// its share yet, and a text that merely quotes one of these (a failure
// reason comes from the network) have none.
std::optional<int> RowProgress(const QString& status);
