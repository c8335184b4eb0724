#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <vector>

/// A positional argument of a benchmark, for its usage text.
struct BenchPositional {
    QString name;
    QString description;
};

/// The command line of a benchmark, read the same way by every one of them. "--help" prints
/// the usage and ends the program with status 0; an unknown option, a value that is missing or
/// not a number in range, or a positional argument too many prints what is wrong and the usage
/// on stderr and ends it with status 2. So no option is ever taken for a folder name.
class BenchArguments {
public:
    BenchArguments(int argc, char** argv, const QString& description,
                   const std::vector<BenchPositional>& positional,
                   const std::vector<QCommandLineOption>& options = {});

    /// The positional argument at `index`, `fallback` when not given.
    [[nodiscard]] QString Text(int index, const QString& fallback = {}) const;
    /// The positional argument at `index` as a whole number of at least `minimum`.
    [[nodiscard]] int Number(int index, int fallback, int minimum = 0) const;
    [[nodiscard]] bool IsSet(const QString& option) const { return m_parser.isSet(option); }
    [[nodiscard]] QString Value(const QString& option) const { return m_parser.value(option); }
    /// The option's value as a whole number of at least `minimum`; `fallback` when not given.
    [[nodiscard]] int Number(const QString& option, int fallback, int minimum = 0) const;
    /// The option's value as comma-separated whole numbers of at least `minimum`.
    [[nodiscard]] std::vector<int> Numbers(const QString& option, std::vector<int> fallback,
                                           int minimum = 0) const;
    /// Ends the program as for a malformed command line.
    [[noreturn]] void Refuse(const QString& reason) const;

private:
    [[nodiscard]] int ToNumber(const QString& text, int minimum, const QString& what) const;

    QCommandLineParser m_parser;
    QStringList m_positional;
};
