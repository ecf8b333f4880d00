#pragma once

#include "forms/C_Filter.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace erp::db {
class Database;
class Query;
} // namespace erp::db

/// The user confirms an action by typing a user name and its password again; the confirmation
/// counts only when the server checked that password.
class TF_Login_Confirmacao : public TFilter
{
    Q_OBJECT
public:
    explicit TF_Login_Confirmacao(QObject *owner = nullptr);
    ~TF_Login_Confirmacao() override;

    QLabel *Label1;                    // owned (child)
    QLineEdit *Usuario;                // owned (child)
    QLineEdit *Senha;                  // owned (child)
    erp::db::Query *Query1;            // owned (child)
    erp::db::Database *Database_Login; // owned (child)

    /// The typed user and password opened a connection the server checked by the password.
    bool conectou = false;
    /// The confirmed user name.
    QString current_user;
    int codigo_user = 0;

    /// True when the user typed in the dialog may add a customer with overdue debts to a load.
    bool permiteClienteDevRomaneio();

    void FormActivate();
    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);
    void FormKeyPress(QChar &Key);
    void UsuarioExit();
    void UsuarioKeyDown(int &Key);
    void SenhaKeyDown(int &Key);
    void B_OKClick();
    void B_CancelaClick();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/// The dialog while it is shown (null otherwise).
extern TF_Login_Confirmacao *F_Login_Confirmacao;
