#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace erp::i18n {

/// Identifiers of the toolkit's own texts that our item views show.
inline constexpr const char *kGridNoDataInfoText = "scxGridNoDataInfoText";

/// Translations of the toolkit's own texts (grid messages and the like), read from an INI file:
/// one section per language, in file order, whose keys are the toolkit's text identifiers.
class ToolkitLocalizer
{
public:
    /// The file's name, looked for beside the host's executable.
    static QString fileName() { return QStringLiteral("traducaodevexpress.ini"); }
    /// The folder of the host's executable plus fileName().
    static QString defaultPath();

    /// The module's localizer.
    static ToolkitLocalizer &instance();

    /// Loads a file (replacing what was loaded); false, and nothing loaded, when it is missing or
    /// unreadable. UTF-8 when the bytes are valid UTF-8, else Latin-1.
    bool load(const QString &path);
    /// The start-up step: when the file exists (beside the executable unless told), load it,
    /// select language index 1 (the second language of the file, or the last when it has fewer)
    /// and activate. A missing file is silent.
    void loadDefault(const QString &path = defaultPath());

    /// Section names in file order.
    QStringList languages() const;
    /// Selects a language by 0-based index; an index past the end selects the last one.
    void selectLanguage(int index);
    int selectedLanguage() const { return m_selected; }

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    /// The translated text of an identifier when active and translated, else the fallback.
    QString text(const QString &id, const QString &fallback) const;

    /// Forgets everything loaded and deactivates.
    void clear();

private:
    struct Section
    {
        QString name;
        std::map<QString, QString> texts;
    };
    std::vector<Section> m_sections;
    int m_selected = -1;
    bool m_active = false;
};

} // namespace erp::i18n
