// SPDX-License-Identifier: MIT
// The argument reader. Errors are worded as Qt's own parser words them, so that scripts
// reading our usage errors see the same texts as before.
#include "engine/CommandLine.h"

#include "format/PathBytes.h"

namespace ptcdrop {
namespace {

// The first name of the known option that has `name`, or empty.
QString optionNamed(const QList<QStringList>& known, const QString& name)
{
    for (const QStringList& names : known) {
        if (names.contains(name))
            return names.first();
    }
    return QString();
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
    CommandLine command;
    const auto take = [&](const QString& option) {
        if (!command.options.contains(option))
            command.options.append(option);
    };
    // Only the first error is told; the argument is shown as readable text, whatever its bytes.
    const auto fail = [&](const char* id, const char* english, QByteArrayView subject) {
        if (!command.error.isEmpty())
            return;
        command.errorId = QString::fromLatin1(id);
        command.errorArgument = readableBytes(subject);
        command.error = QString::fromLatin1(english).arg(command.errorArgument);
    };
    const auto unknown = [&](QByteArrayView name) {
        fail(CommandLine::kUnknownOption, "Unknown option '%1'.", name);
    };
    // The value of `option` as typed in `spelled`: the rest of the argument, else the next one.
    const auto takeValue = [&](const QString& option, QByteArrayView rest, QByteArrayView spelled,
                               qsizetype& index) {
        if (!rest.isEmpty())
            command.values.insert(option, rest.toByteArray());
        else if (index + 1 < arguments.size())
            command.values.insert(option, arguments[++index]);
        else
            return fail(CommandLine::kMissingValue, "Missing value after '%1'.", spelled);
        take(option);
    };

    bool optionsEnded = false;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QByteArray& argument = arguments[index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            command.operands.append(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.startsWith("--")) {
            const QByteArray name = argument.sliced(2);
            const qsizetype equals = name.indexOf('=');
            const QString option = name.size() > 1 && equals < 0
                                       ? optionNamed(known, QString::fromUtf8(name))
                                       : QString();
            const QString valued =
                equals > 1 ? optionNamed(known, QString::fromUtf8(name.first(equals))) : option;
            if (!valued.isEmpty() && takingValue.contains(valued)) {
                // "--jobs=" gives an empty value, which the option itself judges.
                if (equals > 1) {
                    command.values.insert(valued, name.sliced(equals + 1));
                    take(valued);
                } else {
                    takeValue(valued, {}, argument, index);
                }
            } else if (!option.isEmpty()) {
                take(option);
            } else if (equals > 1 &&
                       !optionNamed(known, QString::fromUtf8(name.first(equals))).isEmpty()) {
                fail(CommandLine::kUnexpectedValue, "Unexpected value after '--%1'.",
                     name.first(equals));
            } else {
                unknown(name);
            }
        } else {
            // One-letter options sharing a dash; an argument that is not made of them only
            // is one unknown option, named whole ("-qmljsdebugger=x", not "-q"). An option
            // that takes a value takes the rest of the argument ("-oDIR"), else the next one.
            const QByteArray letters = argument.sliced(1);
            QStringList found;
            QString valued;
            qsizetype valueAt = 0;
            for (qsizetype at = 0; at < letters.size(); ++at) {
                const char letter = letters[at];
                const QString option = uchar(letter) < 0x80
                                           ? optionNamed(known, QString(QLatin1Char(letter)))
                                           : QString();
                if (option.isEmpty()) {
                    found.clear();
                    break;
                }
                if (takingValue.contains(option)) {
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
                          QByteArrayView(argument).first(valueAt + 1), index);
        }
    }
    return command;
}

} // namespace ptcdrop
