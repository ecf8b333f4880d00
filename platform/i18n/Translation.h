#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>

namespace erp::i18n {

/// Languages of the module's translation tables.
enum Language : int { Portuguese = 1, Spanish = 2, English = 3 };

/// One entry's texts in the three languages.
struct Texts
{
    QString portuguese;
    QString spanish;
    QString english;

    /// The text of a language (1 Portuguese, 2 Spanish, 3 English; others Portuguese).
    const QString &text(int language) const;
};

class LanguageDispatcher;

/// A window's translation table: captions and hints of its widgets (a widget's objectName and a
/// property such as "text", "toolTip", "windowTitle" or "title") and strings IDS_n, each in three
/// languages. It is a child of the window, registers with the dispatcher and follows its
/// language. A derived window inherits its base's tables (they are children of the same window)
/// and may add its own table or entries.
class TranslationTable : public QObject
{
    Q_OBJECT

public:
    /// Creates the table as a child of window (the table's name, e.g. "siLang_F_EntryGrid5").
    /// dispatcher: nullptr for the module's one dispatcher.
    explicit TranslationTable(QObject *window,
                              const QString &name = {},
                              LanguageDispatcher *dispatcher = nullptr);
    ~TranslationTable() override;

    /// The window the table belongs to.
    QObject *window() const { return parent(); }

    /// Translates a property of the window or of its descendant with this objectName (an empty
    /// or the window's own name means the window); applies the active language at once.
    void addProperty(const QString &objectName, const QByteArray &property, const Texts &texts);
    /// Adds the string IDS_n.
    void addString(int n, const Texts &texts);

    /// The string IDS_n in the active language; empty when the table has no such string.
    QString string(int n) const;
    /// The string "IDS_n" by name, in the active language.
    QString string(const QString &id) const;

    /// The language the table shows.
    int language() const { return m_language; }
    /// Shows a language: every translated property gets its text; properties of objects that do
    /// not exist are skipped.
    void apply(int language);

private:
    struct PropertyEntry
    {
        QString objectName;
        QByteArray property;
        Texts texts;
    };
    void applyEntry(const PropertyEntry &entry) const;

    QPointer<LanguageDispatcher> m_dispatcher;
    QList<PropertyEntry> m_properties;
    std::map<int, Texts> m_strings;
    int m_language = Portuguese;
};

/// The one language dispatcher: switches every registered table, of open windows and of those
/// created later (which take the active language when their table is made).
class LanguageDispatcher : public QObject
{
    Q_OBJECT

public:
    explicit LanguageDispatcher(QObject *parent = nullptr);
    ~LanguageDispatcher() override;

    /// The module's dispatcher (languages "Portuguese", "Spanish", "English"; 1 at start).
    static LanguageDispatcher &instance();

    QStringList languageNames() const;
    /// The active language, 1 to 3.
    int language() const { return m_language; }
    /// Makes a language active and applies it to every table; an index outside 1..3 is ignored.
    void setLanguage(int language);

    void registerTable(TranslationTable *table);
    void unregisterTable(TranslationTable *table);

signals:
    void languageChanged(int language);

private:
    QList<QPointer<TranslationTable>> m_tables;
    int m_language = Portuguese;
};

/// Shows Qt's own texts (the standard buttons of questions, the print and file dialogs) in a
/// language: installs Qt's catalogue of that language in the application in place of the one
/// installed before (English, Qt's own, needs none). False when there is no application object
/// or the catalogue is not installed on the machine (Qt then speaks English).
bool useQtLanguage(int language);

} // namespace erp::i18n
