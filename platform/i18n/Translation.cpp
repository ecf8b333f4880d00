/*
 * Keeps each window's captions and numbered strings in three languages and switches them while the
 * program runs. A table takes over the dispatcher's language when it is built and registers for
 * later changes; setLanguage then pushes the new number into the registered tables, which write
 * their texts into the window's objects as Qt properties. Numbered strings are looked up at the
 * call, so a caller that keeps one must ask again after languageChanged. Qt's own texts are
 * switched separately, by useQtLanguage.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace erp::i18n {

const QString &Texts::text(int language) const
{
    switch (language) {
    case Spanish:
        return spanish;
    case English:
        return english;
    default:
        return portuguese;
    }
}

// --- TranslationTable -------------------------------------------------------------------------

TranslationTable::TranslationTable(QObject *window,
                                   const QString &name,
                                   LanguageDispatcher *dispatcher)
    : QObject(window)
    , m_dispatcher(dispatcher ? dispatcher : &LanguageDispatcher::instance())
{
    setObjectName(name);
    m_language = m_dispatcher->language();
    m_dispatcher->registerTable(this);
}

TranslationTable::~TranslationTable()
{
    // The QPointer is null when the dispatcher was destroyed before this table.
    if (m_dispatcher)
        m_dispatcher->unregisterTable(this);
}

void TranslationTable::addProperty(const QString &objectName,
                                   const QByteArray &property,
                                   const Texts &texts)
{
    m_properties.append({objectName, property, texts});
    // Only the new entry is applied. An object created or named later is not found now and gets
    // its text at the next apply.
    applyEntry(m_properties.constLast());
}

void TranslationTable::addString(int n, const Texts &texts)
{
    m_strings[n] = texts;
}

QString TranslationTable::string(int n) const
{
    const auto it = m_strings.find(n);
    return it == m_strings.end() ? QString() : it->second.text(m_language);
}

QString TranslationTable::string(const QString &id) const
{
    if (!id.startsWith(QLatin1String("IDS_")))
        return {};
    // "IDS_12" gives 12; "IDS_1a" does not convert and gives an empty string.
    bool ok = false;
    const int n = id.mid(4).toInt(&ok);
    return ok ? string(n) : QString();
}

void TranslationTable::apply(int language)
{
    // Set before the loop because applyEntry takes the language from m_language.
    m_language = language;
    for (const PropertyEntry &entry : std::as_const(m_properties))
        applyEntry(entry);
}

void TranslationTable::applyEntry(const PropertyEntry &entry) const
{
    QObject *owner = window();
    if (!owner)
        return;
    QObject *target = owner;
    if (!entry.objectName.isEmpty() && entry.objectName != owner->objectName())
        target = owner->findChild<QObject *>(entry.objectName);
    if (target)
        target->setProperty(entry.property.constData(), entry.texts.text(m_language));
}

// --- LanguageDispatcher -----------------------------------------------------------------------

LanguageDispatcher::LanguageDispatcher(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

LanguageDispatcher::~LanguageDispatcher() = default;

LanguageDispatcher &LanguageDispatcher::instance()
{
    static LanguageDispatcher dispatcher;
    return dispatcher;
}

QStringList LanguageDispatcher::languageNames() const
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

void LanguageDispatcher::setLanguage(int language)
{
    if (language < Portuguese || language > English)
        return;
    m_language = language;
    // Setting properties can run code that creates or destroys windows, and so changes m_tables.
    // The loop walks a copy, whose pointers turn null for destroyed tables; a table created
    // meanwhile already reads the new m_language.
    const QList<QPointer<TranslationTable>> tables = m_tables;
    for (const QPointer<TranslationTable> &table : tables) {
        if (table)
            table->apply(language);
    }
    emit languageChanged(language);
}

void LanguageDispatcher::registerTable(TranslationTable *table)
{
    if (table && !m_tables.contains(table))
        m_tables.append(table);
}

void LanguageDispatcher::unregisterTable(TranslationTable *table)
{
    // Entries whose table is already gone are dropped on the same pass.
    m_tables.removeIf([table](const QPointer<TranslationTable> &t) { return !t || t == table; });
}

// --- Qt's own texts ----------------------------------------------------------------------------

bool useQtLanguage(int language)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // A child of the application: it goes with it, also when the module is unloaded first.
    static QPointer<QTranslator> instalado;
    // Deleting a QTranslator also removes it from the application. This comes before the load, so
    // a failed load leaves Qt's built-in English rather than the previous language.
    delete instalado.data();
    const QString catalogo = language == Spanish   ? QStringLiteral("qtbase_es")
                             : language == English ? QString()
                                                   : QStringLiteral("qtbase_pt_BR");
    if (catalogo.isEmpty())
        return true;
    auto *tradutor = new QTranslator(app);
    if (!tradutor->load(catalogo, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tradutor;
        return false;
    }
    // Remembered before installing, so the next call deletes it whatever installTranslator
    // returns.
    instalado = tradutor;
    return QCoreApplication::installTranslator(tradutor);
}

} // namespace erp::i18n
