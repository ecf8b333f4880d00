#pragma once

#include <QString>

// The statements of the credit-limit requests: the list's rows and their writes, the user's
// permission, the customer's credit situation and the customer lookups.

/// The requests of a period (`DATA_INICIO`, `DATA_FINAL`: whole days) and a customer
/// (`codigo_cliente`, 0 = all), with the customer's data and the situation and origin texts.
QString TextoSolicitacoesLimite();
QString TextoInsereSolicitacaoLimite();
/// Changes only the reason and the value, and only while the stored row still holds what was read.
QString TextoAlteraSolicitacaoLimite();
QString TextoExcluiSolicitacaoLimite();
/// Whether the company (`CODIGO_EMPRESA`) uses credit analysis and the user may request credit;
/// no row when the user has no permission row.
QString TextoValidaUsuarioSolicitacao();
/// The customer's credit situation (`CODIGO_CLIENTE`).
QString TextoSituacaoClienteSolicitacao();
/// The document, names and person type of a customer (`CODIGO_CLIENTE`).
QString TextoClienteSolicitacao();
/// The customer lookup of the request windows.
QString TextoPesquisaClienteSolicitacao();
