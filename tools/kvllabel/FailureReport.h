#pragma once

#include <QStringList>

namespace kvl
{
class Korvel;
}

namespace kvl::tools
{

// Every failure of the control on stderr as "kvllabel: CODE: REASON", each once: a code that
// the print job raises and the request raises again is one failure.
class FailureReport
{
public:
    explicit FailureReport(Korvel& control);
    // While quiet, failures are noted but not printed (the scanner line, which printing does
    // not need).
    void setQuiet(bool quiet) { m_quiet = quiet; }
    void forget() { m_lines.clear(); }

private:
    QStringList m_lines;
    bool m_quiet = false;
};

} // namespace kvl::tools
