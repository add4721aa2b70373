// SPDX-License-Identifier: MIT
// The argument reader. Errors are worded as Qt's own parser words them, so that scripts
// reading our usage errors see the same texts as before.
#include "engine/CommandLine.h"

#include "format/PathBytes.h"

namespace ptcdrop {
namespace {

// Reads the arguments one after another into a CommandLine.
class Reader
{
public:
    Reader(const QList<QByteArray>& arguments, const QList<QStringList>& known,
           const QStringList& takingValue)
        : m_arguments(arguments), m_known(known), m_takingValue(takingValue)
    {
    }
    CommandLine read();

private:
    // The first name of the known option that has `name`, or empty.
    QString optionNamed(const QString& name) const;
    void take(const QString& option);
    void fail(const char* id, const char* english, QByteArrayView subject);
    void unknown(QByteArrayView name)
    {
        fail(CommandLine::kUnknownOption, "Unknown option '%1'.", name);
    }
    void takeValue(const QString& option, QByteArrayView rest, QByteArrayView spelled);
    void readLong(const QByteArray& argument);
    void readLetters(const QByteArray& argument);

    const QList<QByteArray>& m_arguments;
    const QList<QStringList>& m_known;
    const QStringList& m_takingValue;
    qsizetype m_index = 0; // of the argument in hand
    CommandLine m_command;
};

QString Reader::optionNamed(const QString& name) const
{
    for (const QStringList& names : m_known) {
        if (names.contains(name))
            return names.first();
    }
    return QString();
}

void Reader::take(const QString& option)
{
    if (!m_command.options.contains(option))
        m_command.options.append(option);
}

// Only the first error is told; the argument is shown as readable text, whatever its bytes.
void Reader::fail(const char* id, const char* english, QByteArrayView subject)
{
    if (!m_command.error.isEmpty())
        return;
    m_command.errorId = QString::fromLatin1(id);
    m_command.errorArgument = readableBytes(subject);
    m_command.error = QString::fromLatin1(english).arg(m_command.errorArgument);
}

// The value of `option` as typed in `spelled`: the rest of the argument, else the next one.
void Reader::takeValue(const QString& option, QByteArrayView rest, QByteArrayView spelled)
{
    if (!rest.isEmpty())
        m_command.values.insert(option, rest.toByteArray());
    else if (m_index + 1 < m_arguments.size())
        m_command.values.insert(option, m_arguments[++m_index]);
    else
        return fail(CommandLine::kMissingValue, "Missing value after '%1'.", spelled);
    take(option);
}

CommandLine Reader::read()
{
    bool optionsEnded = false;
    for (m_index = 0; m_index < m_arguments.size(); ++m_index) {
        const QByteArray& argument = m_arguments[m_index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            m_command.operands.append(argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (argument.startsWith("--"))
            readLong(argument);
        else
            readLetters(argument);
    }
    return m_command;
}

void Reader::readLong(const QByteArray& argument)
{
    const QByteArray name = argument.sliced(2);
    const qsizetype equals = name.indexOf('=');
    const QString option =
        name.size() > 1 && equals < 0 ? optionNamed(QString::fromUtf8(name)) : QString();
    const QString valued = equals > 1 ? optionNamed(QString::fromUtf8(name.first(equals))) : option;
    if (!valued.isEmpty() && m_takingValue.contains(valued)) {
        // "--jobs=" gives an empty value, which the option itself judges.
        if (equals > 1) {
            m_command.values.insert(valued, name.sliced(equals + 1));
            take(valued);
        } else {
            takeValue(valued, {}, argument);
        }
    } else if (!option.isEmpty()) {
        take(option);
    } else if (equals > 1 && !optionNamed(QString::fromUtf8(name.first(equals))).isEmpty()) {
        fail(CommandLine::kUnexpectedValue, "Unexpected value after '--%1'.", name.first(equals));
    } else {
        unknown(name);
    }
}

// One-letter options sharing a dash; an argument that is not made of them only is one
// unknown option, named whole ("-qmljsdebugger=x", not "-q"). An option that takes a value
// takes the rest of the argument ("-oDIR"), else the next one.
void Reader::readLetters(const QByteArray& argument)
{
    const QByteArray letters = argument.sliced(1);
    QStringList found;
    QString valued;
    qsizetype valueAt = 0;
    for (qsizetype at = 0; at < letters.size(); ++at) {
        const char letter = letters[at];
        const QString option =
            uchar(letter) < 0x80 ? optionNamed(QString(QLatin1Char(letter))) : QString();
        if (option.isEmpty()) {
            found.clear();
            break;
        }
        if (m_takingValue.contains(option)) {
            valued = option;
            valueAt = at + 1;
            break;
        }
        found.append(option);
    }
    if (found.isEmpty() && valued.isEmpty())
        unknown(letters);
    for (const QString& option : found)
        take(option);
    if (!valued.isEmpty())
        takeValue(valued, QByteArrayView(letters).sliced(valueAt),
                  QByteArrayView(argument).first(valueAt + 1));
}

} // namespace

QList<QByteArray> argumentsOf(int argc, const char* const* argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

CommandLine readCommandLine(const QList<QByteArray>& arguments, const QList<QStringList>& known,
                            const QStringList& takingValue)
{
    return Reader(arguments, known, takingValue).read();
}

} // namespace ptcdrop
