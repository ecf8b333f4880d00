#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QRadioButton;

/// A group of radio buttons laid out in columns and read by the index of the checked one
/// (-1 when none is), as the original's radio group.
class TcxRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TcxRadioGroup(QWidget *parent, const QString &name, const QStringList &items, int columns = 1);

    int ItemIndex() const;
    /// Checks the item (-1 checks none); does not run OnClick.
    void setItemIndex(int index);
    int count() const;
    QRadioButton *item(int index) const;

    /// Runs when the user clicks an item.
    std::function<void()> OnClick;

private:
    QButtonGroup *m_group; // owned (child)
};
