#pragma once

#include "forms/C_DetailGrid5.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

/// The layout of the release editor "Detalhes da Liberação de Preço": the keys, quantity and
/// prices panels.
class TCF_LiberacaoPrecoDetalhe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TCF_LiberacaoPrecoDetalhe(QObject *owner = nullptr);

    // keys
    QFrame *PanelChaves;
    QLabel *Label3;     // "Representante"
    QLineEdit *DBEdit3; // CODIGO_ENTIDADE_REPRESENTANTE
    QToolButton *SpeedButton2;
    QLineEdit *DBEdit10; // "Representante"
    QLabel *Label1;      // "Cliente"
    QLineEdit *DBEdit1;  // CODIGO_ENTIDADE_CLIENTE
    QToolButton *SpeedButton8;
    QLineEdit *DBEdit11;      // "Cliente"
    QCheckBox *cxDBCheckBox2; // "Liberar Rede" (REDE)
    QLabel *Label5;           // "Tabela de Preço"
    QLineEdit *DBEdit5;       // "Número Tabela"
    QToolButton *SpeedButton3;
    QLineEdit *DBEdit12; // "Tabela Preço"
    QLabel *Label6;      // "Condição"
    QLineEdit *DBEdit6;  // CODIGO_CONDICAO_PAGAMENTO
    QToolButton *SpeedButton4;
    QLineEdit *DBEdit13; // "Condição Pagamento"
    QLabel *Label2;      // "Produto"
    QLineEdit *DBEdit2;  // CODIGO_PRODUTO
    QToolButton *SpeedButton1;
    QLineEdit *DBEdit14;              // "Produto"
    QLabel *Label7;                   // "Data"
    QLineEdit *AdrockDBDateTimeEdit1; // "Data", dd/mm/yyyy
    // quantity
    QFrame *PanelQuantidade;
    QLabel *Label9;     // "Quantidade Prevista"
    QLineEdit *DBEdit9; // PESO_MINIMO_LIBERACAO
    // prices
    QFrame *PanelPrecos;
    QLabel *Label8;               // "Preço Anterior"
    QLineEdit *DBEdit15;          // "Preço Anterior" (display)
    QLabel *Label4;               // "Preço Liberado"
    QLineEdit *DBEdit4;           // "Preço Liberado"
    QCheckBox *cxDBCheckBox3;     // "Forçar Venda Liberada" (VENDA_LIBERADA)
    QLabel *Label10;              // "Preço Custo Anterior"
    QLineEdit *DBEdit16;          // PRECO_CUSTO_ANTERIOR (display)
    QLabel *Label11;              // "Preço Custo Liberado"
    QLineEdit *DBEdit7;           // PRECO_CUSTO_LIBERADO
    QCheckBox *cxDBCheckBox1;     // "Altera Preço Custo" (ALTERA_PRECO_CUSTO)
    QLabel *Label12;              // "Comissão"
    QLineEdit *DBEdit8;           // COMISSAO
    QCheckBox *AdrockDBCheckBox1; // "Altera Comissão" (ALTERA_COMISSAO)
    QLabel *Label13;              // "Usuário Liberação"
    QLineEdit *DBEdit17;          // "Usuário Liberação" (display)
};
