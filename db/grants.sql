-- What the module's users may do, granted to nuvra_user (its members inherit it). Runs last, so it
-- covers every object the other files created.
--
-- The convention, for every file that adds tables:
--   * Reads are broad: every table and view of the module's schemas may be read, every sequence
--     used, every function run (below; default privileges give the same to objects added later).
--   * Writes are explicit: a table gets insert, update or delete only where the module's own
--     statements write it, one line per table in the block of the file that creates it. A new file
--     adds its own block at the end of the list, before the rights tables.
--   * The rights tables (who sees which companies, regions, teams and orders) are read-only to the
--     module's users whatever a block above grants: a user must not widen his own visibility.
--   * The session-private tables are reached only through their views.

-- Reads, sequences and functions.
do $$
declare
    s text;
begin
    foreach s in array array['nuvra', 'nuvra_ven', 'nuvra_fin', 'nuvra_mat', 'nuvra_fis', 'nuvra_rh',
                             'nuvra_nfe', 'nuvra_pec', 'nuvra_pcp'] loop
        execute format('grant usage on schema %I to nuvra_user', s);
        execute format('revoke insert, update, delete, truncate, references, trigger '
                       'on all tables in schema %I from nuvra_user', s);
        execute format('grant select on all tables in schema %I to nuvra_user', s);
        execute format('grant usage, select on all sequences in schema %I to nuvra_user', s);
        execute format('grant execute on all functions in schema %I to nuvra_user', s);
        execute format('alter default privileges in schema %I '
                       'revoke insert, update, delete on tables from nuvra_user', s);
        execute format('alter default privileges in schema %I grant select on tables to nuvra_user', s);
        execute format('alter default privileges in schema %I '
                       'grant usage, select on sequences to nuvra_user', s);
        execute format('alter default privileges in schema %I grant execute on functions to nuvra_user', s);
    end loop;
end
$$;

-- common.sql
grant insert, update, delete on nuvra.clausula_in to nuvra_user;
grant insert, update, delete on nuvra.nuvra_session to nuvra_user;
grant insert, update, delete on nuvra_fis.inconsistencia_contabilizacao to nuvra_user;
grant insert, update on nuvra.preferencia_usuario to nuvra_user;

-- sales.sql: the sales summary only reads (the facts it adds up are written by their triggers, as
-- the owner).

-- integrations.sql: the registry reply cache, the dispatch check's occurrences, blocks and order
-- letters, and the cities and postal codes the postal-code lookup completes.
grant insert, delete on nuvra.cache_cadastro to nuvra_user;
grant insert on nuvra_fin.ocorrencia_cliente to nuvra_user;
grant insert on nuvra_fin.historico_bloqueio_cliente to nuvra_user;
grant update (situacao_sefaz_expedicao, situacao_sefaz_remessa) on nuvra_ven.pedido to nuvra_user;
grant insert on nuvra_fin.cidade to nuvra_user;
grant insert on nuvra_fin.cep to nuvra_user;

-- integrations.sql, payment links: the REST layer logs its calls, stamps the operation and renews
-- the API's token (through nuvra_mat.grava_token_integracao_api only); the payment link is
-- recorded on the order and in its card history.
grant insert on nuvra_mat.integracao_log to nuvra_user;
grant update (ponteiro_integracao, ultima_mensagem) on nuvra_mat.integracao_recurso to nuvra_user;
grant update (id_link, url_link, order_number_link, situacao, cartao_situacao, data_alteracao,
              perc_pre_autorizacao) on nuvra_ven.pedido to nuvra_user;
grant insert on nuvra_ven.historico_transacao_cartao to nuvra_user;
grant insert on nuvra_ven.notificacao_link_pgto to nuvra_user;

-- orders.sql: the order header the order window saves through the list (with its observation
-- texts), a new order's occurrence row, the audit row, and the voided numbers of a deleted order.
grant insert, update, delete on nuvra_ven.pedido to nuvra_user;
grant insert on nuvra_ven.ocorrencia_pedido to nuvra_user;
grant insert on nuvra.log_nuvra to nuvra_user;
grant delete on nuvra_mat.inutilizacao_nfe to nuvra_user;

-- order_items.sql: the item the item window saves (with the minimum prices the calculate command
-- writes), its export links and the distribution row a new item of a chain order gets.
grant insert, update, delete on nuvra_ven.item_pedido to nuvra_user;
grant insert, update, delete on nuvra_ven.item_pedido_exportacao to nuvra_user;
grant insert, delete on nuvra_ven.pedido_distribuicao_rede to nuvra_user;
-- order_items.sql, chain distribution: the order window places the chosen stores in their columns
-- and writes the quantities typed per store.
grant update on nuvra_ven.pedido_distribuicao_rede to nuvra_user;

-- order_header.sql: nothing; the header's lookups only read its tables (the registry check writes
-- the customer's occurrences and blocks granted above).

-- order_window.sql: the items the order window deletes with the order's items when the minimum
-- value is refused (their shipped lots and price-release log with them; the items and their store
-- split are granted above), the store quantities of a chain order, and the replicated credit
-- history the refresh writes.
grant delete on nuvra_ven.item_pedido_lote to nuvra_user;
grant delete on nuvra_ven.log_liberacao_preco to nuvra_user;
grant update on nuvra_ven.pedido_distribuicao_rede to nuvra_user;
grant insert on nuvra_ven.historico_limite_credito_rpl to nuvra_user;

-- order_closing.sql: the returns-report link of an order deleted on leaving, and the report's
-- pending re-invoicing flag its closing sets.
grant delete on nuvra_ven.boletim_pedido_refaturado to nuvra_user;
grant update (pendente_refaturamento) on nuvra_ven.boletim_ocorrencia_dev to nuvra_user;

-- order_commands.sql: the routing links and integration rows the list's deletion helpers remove
-- (cancelling and moving an order write the order and its items, granted above).
grant delete on nuvra_ven.retorno_roteirizador_pedido to nuvra_user;
grant delete on nuvra_ven.pedido_integracao to nuvra_user;

-- order_cuts.sql: nothing; cutting, reclaiming and discarding write the items granted above.

-- order_print.sql: nothing; the print-outs only read.

-- order_save.sql: nothing; the save checks only read its tables (the chain split they delete is
-- granted above).

-- order_item_tabs.sql: the item's shipping criteria its dialog saves, and the box and pallet
-- reservations the item window writes and deletes at once.
grant insert, update, delete on nuvra_ven.criterio_expedicao to nuvra_user;
grant insert, delete on nuvra_ven.item_reserva_pallet to nuvra_user;
grant insert, delete on nuvra_ven.item_reserva_caixa to nuvra_user;

-- order_master_checks.sql: the invoice number an order's save reserves (the delete is granted
-- above).
grant insert on nuvra_mat.inutilizacao_nfe to nuvra_user;

-- order_reinvoicing.sql: the load made for re-invoiced orders and each order's link to its report
-- and load.
grant insert on nuvra_ven.romaneio to nuvra_user;
grant insert, update on nuvra_ven.boletim_pedido_refaturado to nuvra_user;
-- loads.sql: the load windows create, send and delete loads (the orders are granted above; the
-- row lock before a command needs the update right).
grant insert, delete, update (expedido, observacoes) on nuvra_ven.romaneio to nuvra_user;

-- price_release.sql: the releases the release windows save (a changed release rewrites only its
-- prices, flags and quantity, and who released it); the approval bands stay read-only.
grant insert, delete, update (preco_liberado, preco_custo_liberado, altera_preco_custo, altera_comissao, comissao, venda_liberada, liberado_preco_fora_alcada, peso_minimo_liberacao, rede, usuario) on nuvra_ven.liberacao_preco to nuvra_user;
-- price_release.sql: the spreadsheet's default products.
grant insert, delete on nuvra_ven.liberacao_preco_produto to nuvra_user;
-- credit_requests.sql: the requests filed, changed in their reason and value, and deleted here (the
-- approval columns stay the credit analysis's).
grant insert, delete, update (motivo, valor_solicitado) on nuvra_fin.limite_solicitacao to nuvra_user;

-- Rights tables: read-only, whatever was granted above.
revoke insert, update, delete, truncate on nuvra.empresa_usuario from nuvra_user;
revoke insert, update, delete, truncate on nuvra_fin.regiao_usuario from nuvra_user;
revoke insert, update, delete, truncate on nuvra_ven.equipe_venda_usuario from nuvra_user;
revoke insert, update, delete, truncate on nuvra_rh.funcionario from nuvra_user;

-- The session-private tables are reached only through their views, which show the session's own
-- rows; creating them and purging other sessions' rows is for this folder's scripts and the tables'
-- own trigger.
do $$
declare
    v_tabela regclass;
begin
    for v_tabela in select distinct t.tgrelid::regclass
                      from pg_trigger t
                     where t.tgfoid = 'nuvra.tg_limpa_sessoes_encerradas()'::regprocedure
    loop
        execute format('revoke all on %s from nuvra_user', v_tabela);
    end loop;
end
$$;
revoke all on function nuvra.cria_tabela_sessao(text, text, text, text, text) from public, nuvra_user;
revoke all on function nuvra.limpa_sessoes_encerradas() from public, nuvra_user;
-- The sales summary's kept facts are recomputed by their triggers alone (as the owner): a user
-- calling the recomputation could have it lock and rewrite any orders' facts.
revoke all on function nuvra_ven.recalcula_item_pedido_resumo(numeric[]) from public, nuvra_user;

-- The demo generator is for the superuser that runs the scripts.
revoke all on all functions in schema nuvra_demo from public;
