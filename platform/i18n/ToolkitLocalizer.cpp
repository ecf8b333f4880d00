/*
 * Reads interface texts from an INI-like file with one section per language and looks them up by
 * id. load parses the file into sections, selectLanguage picks one, and text returns its entry or
 * the caller's fallback. m_selected is -1 without sections and otherwise a valid index, which text
 * relies on. Lookups also need the active flag, which loadDefault sets after a successful load.
 */
#include "ToolkitLocalizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace erp::i18n {

QString ToolkitLocalizer::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName());
}

ToolkitLocalizer &ToolkitLocalizer::instance()
{
    static ToolkitLocalizer localizer;
    return localizer;
}

namespace {

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1, which accepts any byte.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

bool ToolkitLocalizer::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = decode(file.readAll());

    std::vector<Section> sections;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=", with an empty id, or before the first section.
        if (eq <= 0 || sections.empty())
            continue;
        // Only the first "=" splits: "a=b=c" stores "b=c" under "a". A repeated id keeps its last
        // text.
        sections.back().texts[line.left(eq).trimmed()] = line.mid(eq + 1);
    }
    // Replaced only now, so a file that cannot be opened leaves the earlier texts in place.
    m_sections = std::move(sections);
    m_selected = m_sections.empty() ? -1 : 0;
    return true;
}

void ToolkitLocalizer::loadDefault(const QString &path)
{
    if (!QFile::exists(path) || !load(path))
        return;
    // Index 1 is the second section; with a single section the clamp selects that one.
    selectLanguage(1);
    setActive(true);
}

QStringList ToolkitLocalizer::languages() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

void ToolkitLocalizer::selectLanguage(int index)
{
    // std::clamp needs a lower bound no greater than the upper, which an empty list would break.
    if (m_sections.empty()) {
        m_selected = -1;
        return;
    }
    m_selected = std::clamp(index, 0, int(m_sections.size()) - 1);
}

QString ToolkitLocalizer::text(const QString &id, const QString &fallback) const
{
    if (!m_active || m_selected < 0)
        return fallback;
    const auto &texts = m_sections[std::size_t(m_selected)].texts;
    const auto it = texts.find(id);
    return it == texts.end() ? fallback : it->second;
}

void ToolkitLocalizer::clear()
{
    m_sections.clear();
    m_selected = -1;
    m_active = false;
}

} // namespace erp::i18n
