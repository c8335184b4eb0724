/*
 * Gives every benchmark the same command-line handling on top of QCommandLineParser. The
 * constructor registers help, the caller's options and the positional arguments, parses argv, and
 * exits on help or bad input. The accessors then read positional values by index and options by
 * name. Every number goes through ToNumber, which ends the program via Refuse.
 */
#include "bench_arguments.h"

#include <cstdio>
#include <cstdlib>

BenchArguments::BenchArguments(int argc, char** argv, const QString& description,
                               const std::vector<BenchPositional>& positional,
                               const std::vector<QCommandLineOption>& options) {
    m_parser.setApplicationDescription(description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this text."));
    m_parser.addOption(help);
    for (const QCommandLineOption& option : options)
        m_parser.addOption(option);
    // The bracketed syntax marks each positional argument as optional in the usage text, since
    // Text and Number fall back when it is absent.
    for (const BenchPositional& argument : positional)
        m_parser.addPositionalArgument(argument.name, argument.description,
                                       QStringLiteral("[%1]").arg(argument.name));
    QStringList arguments;
    // argv[0] is passed along too, because parse treats the first element as the program name.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!m_parser.parse(arguments))
        Refuse(m_parser.errorText());
    if (m_parser.isSet(help)) {
        std::printf("%s", qPrintable(m_parser.helpText()));
        std::exit(0);
    }
    m_positional = m_parser.positionalArguments();
    // Only surplus arguments are refused: with two declared and three given, the message names the
    // third.
    if (m_positional.size() > static_cast<qsizetype>(positional.size()))
        Refuse(QStringLiteral("unexpected argument \"%1\"").arg(m_positional.last()));
}

QString BenchArguments::Text(int index, const QString& fallback) const {
    return index < m_positional.size() ? m_positional[index] : fallback;
}

int BenchArguments::Number(int index, int fallback, int minimum) const {
    // A missing argument gives the fallback as is, without checking it against minimum.
    if (index >= m_positional.size())
        return fallback;
    // The index is reported counting from one, so index 0 appears as "argument 1".
    return ToNumber(m_positional[index], minimum, QStringLiteral("argument %1").arg(index + 1));
}

int BenchArguments::Number(const QString& option, int fallback, int minimum) const {
    if (!m_parser.isSet(option))
        return fallback;
    return ToNumber(m_parser.value(option), minimum, QStringLiteral("--") + option);
}

std::vector<int> BenchArguments::Numbers(const QString& option, std::vector<int> fallback,
                                         int minimum) const {
    if (!m_parser.isSet(option))
        return fallback;
    std::vector<int> numbers;
    // Each comma-separated part is converted on its own, so "1,,3" is refused at its empty part.
    for (const QString& part : m_parser.value(option).split(u','))
        numbers.push_back(ToNumber(part, minimum, QStringLiteral("--") + option));
    return numbers;
}

int BenchArguments::ToNumber(const QString& text, int minimum, const QString& what) const {
    bool ok = false;
    // toInt reports failure both for non-numbers and for values beyond int range, so both are
    // refused; surrounding spaces are accepted.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum)
        Refuse(QStringLiteral("%1: \"%2\" is not a whole number of at least %3")
                   .arg(what, text, QString::number(minimum)));
    return value;
}

void BenchArguments::Refuse(const QString& reason) const {
    std::fprintf(stderr, "%s\n\n%s", qPrintable(reason), qPrintable(m_parser.helpText()));
    std::exit(2);
}
