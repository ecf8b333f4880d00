/*
 * Builds a grid of radio buttons whose ids in the button group are their item indexes, so that
 * reading, checking and fetching an item all go through the group by index.
 */
#include "forms/RadioGroup.h"

#include "ui/Handlers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TcxRadioGroup::TcxRadioGroup(QWidget *parent,
                             const QString &name,
                             const QStringList &items,
                             int columns)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(name);
    auto *grade = new QGridLayout(this);
    // Rounds up so that the last column takes the shortfall: 5 items in 2 columns give 3 rows, and
    // item 3 lands in row 0 of column 1.
    const int porColuna = (items.size() + columns - 1) / std::max(columns, 1);
    for (int i = 0; i < items.size(); ++i) {
        auto *botao = new QRadioButton(items[i], this);
        botao->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        m_group->addButton(botao, i);
        grade->addWidget(botao, i % porColuna, i / porColuna);
    }
    // idClicked is not emitted by setChecked, which keeps setItemIndex from running OnClick.
    erp::ui::bind(m_group, &QButtonGroup::idClicked, this, [this] {
        if (OnClick)
            OnClick();
    });
}

int TcxRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TcxRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        // An exclusive group cannot uncheck its last checked button.
        m_group->setExclusive(false);
        if (QAbstractButton *marcado = m_group->checkedButton())
            marcado->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_group->button(index)->setChecked(true);
}

int TcxRadioGroup::count() const
{
    return static_cast<int>(m_group->buttons().size());
}

QRadioButton *TcxRadioGroup::item(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}
