// Joining the parts of a file path.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// Joins path parts with single "/" between them; "/" and "\" at the joints count as present.
QString JoinPath(std::initializer_list<QString> Parts);
QString JoinPath(const QStringList& Parts);
