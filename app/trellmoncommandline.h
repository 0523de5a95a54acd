#ifndef TRELLMONCOMMANDLINE_H
#define TRELLMONCOMMANDLINE_H

#include <QStringList>

// What the program is asked on its command line: logs to open, or help.
// Its texts are for a terminal, before any language is chosen: English only.
class TrellmonCommandLine
{
public:
    // arguments as QCoreApplication::arguments() gives them, program name first. False for
    // arguments the program does not take; errorText() then says which.
    bool parse(const QStringList &arguments);

    QStringList files() const { return m_files; }
    bool helpAsked() const { return m_help; }
    QString errorText() const { return m_error; }
    QString helpText() const;

private:
    QStringList m_files;
    bool m_help = false;
    QString m_error;
};

#endif
