#pragma once

#include "forms/C_Filter.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace erp::db {
class Database;
} // namespace erp::db

/// The login that confirms a release: the user types his password again, and the release counts
/// only when the server checked that password and the typed user holds the release right.
class TF_ExpedicaoLogin : public TFilter
{
    Q_OBJECT
public:
    explicit TF_ExpedicaoLogin(QObject *owner = nullptr);
    ~TF_ExpedicaoLogin() override;

    QLabel *Image1;                    // owned (child)
    QLabel *Label1;                    // owned (child)
    QLineEdit *Usuario;                // owned (child)
    QLineEdit *Senha;                  // owned (child)
    erp::db::Database *Database_Login; // owned (child)

    /// The password was accepted (and the typed user may release).
    bool Conectou = false;
    QString Current_User;
    int Codigo_User = 0;

    void FormShow();
    void FormKeyDown(int &Key);
    void UsuarioExit();
    void SenhaExit();
    void B_OKClick();
};

/// True when the staff row of the database user holds the right to release a load whose customers
/// could not all be consulted (no row or null: no right).
bool LiberaPedidoSemSintegra(const QString &Usuario);
