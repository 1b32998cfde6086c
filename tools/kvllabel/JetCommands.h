#pragma once

#include "database/ModelStore.h"

#include <QString>
#include <QStringList>

namespace kvl::tools
{

// When FOLDER/Korvel_DB.mdb is still a Jet (Access) file, says so on standard error and names
// the command that converts it. Says nothing otherwise.
void noteJetDatabase(const QString& folder);

// True when the file's signature says it is an Access file (Jet 3, Jet 4 or later), or its
// name ends in .mdb or .accdb, so that such a file is never read as comma-separated text.
bool looksLikeAccessFile(const QString& path);

// kvllabel db import FOLDER OLD.mdb [--table T] [--columns C1,...,C9] [--strict]; args from
// "db". OLD may be a Jet 3, Jet 4 or ACE (.accdb) file. A model that repeats an earlier row,
// and a blank model, is left out and listed; with --strict either refuses the whole import.
int runJetImport(const QStringList& args);

// The Jet part of kvllabel db import OLD.mdb --service NAME [--table T] [--columns C1,...,C9]
// [--strict]: fileAndOptions is OLD.mdb and the options after it.
int runJetImportInto(const database::ModelStore& store, const QStringList& fileAndOptions);

// kvllabel db convert FOLDER [--table T] [--columns C1,...,C9] [--strict]; args from "db".
int runConvert(const QStringList& args);

} // namespace kvl::tools
