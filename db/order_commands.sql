-- The order list's commands: cancelling an order with a reason, moving it to another company, the
-- stock balance of the sales day, the routing links of an order, and what the load windows check
-- (customers with overdue receivables or returned cheques). Safe to run again.

------------------------------------------------------------------------------------------------------
-- Cancelling and moving
------------------------------------------------------------------------------------------------------

-- Reason 1 is the system's own (automatic cancellation); users choose among the others.
create table if not exists nuvra_ven.motivo_cancelamento (
    sequencial_motivo_cancelamento  numeric primary key,
    descricao                       varchar(60) not null
);

-- The cancel's own checks, which the order list runs before a card payment is voided: the right
-- the list checks for the command, and an order of a company the caller may use not cancelled
-- (the routine is reachable without the list).
create or replace function nuvra_ven.pkg_pedido__valida_cancelamento(p_sequencial_pedido numeric)
    returns void
    language plpgsql
as $$
begin
    if not exists (select 1 from nuvra_rh.funcionario f
                    where f.username = cast(session_user as varchar) and f.cancelar_pedido = 1) then
        raise exception 'Usuário sem permissão para cancelar pedidos.' using errcode = 'P0001';
    end if;
    if not exists (select 1 from nuvra_ven.pedido
                    where sequencial_pedido = p_sequencial_pedido and situacao <> 'C'
                      and codigo_empresa in (select codigo_empresa from nuvra.empresas_permitidas)) then
        raise exception 'Pedido % não encontrado ou já cancelado.', p_sequencial_pedido
            using errcode = 'P0001';
    end if;
end
$$;

-- Stand-in: cancels the order on the day given with the reason given, after the checks above.
create or replace function nuvra_ven.pkg_pedido__cancelar(
    p_sequencial_pedido numeric, p_data timestamp, p_sequencial_motivo numeric)
    returns void
    language plpgsql
as $$
begin
    perform nuvra_ven.pkg_pedido__valida_cancelamento(p_sequencial_pedido);
    update nuvra_ven.pedido
       set situacao = 'C',
           data_cancelamento = p_data,
           sequencial_motivo_cancelamento = p_sequencial_motivo
     where sequencial_pedido = p_sequencial_pedido
       and situacao <> 'C'
       and codigo_empresa in (select codigo_empresa from nuvra.empresas_permitidas);
    if not found then
        raise exception 'Pedido % não encontrado ou já cancelado.', p_sequencial_pedido
            using errcode = 'P0001';
    end if;
end
$$;

-- Stand-in: copies the order with its items into the destination company under a new key (the
-- company's order sequence, as a new order takes it) and cancels the original. A missing order,
-- a destination equal to its company or one the user may not use is refused.
create or replace function nuvra_ven.pkg_pedido__mover_pedido_empresa(
    p_sequencial_pedido_origem numeric, p_codigo_empresa_destino numeric)
    returns numeric
    language plpgsql
as $$
declare
    v_pedido   nuvra_ven.pedido;
    v_novo     numeric;
    v_seq      text;
begin
    -- An order of a company the caller may use, not cancelled: the routine is reachable without
    -- the list, which shows only such orders.
    select * into v_pedido from nuvra_ven.pedido
     where sequencial_pedido = p_sequencial_pedido_origem
       and codigo_empresa in (select codigo_empresa from nuvra.empresas_permitidas)
       and situacao <> 'C'
       for update;
    if not found then
        raise exception 'Pedido % não encontrado.', p_sequencial_pedido_origem using errcode = 'P0001';
    end if;
    if p_codigo_empresa_destino is null or p_codigo_empresa_destino = v_pedido.codigo_empresa
       or not exists (select 1 from nuvra.empresas_permitidas
                       where codigo_empresa = p_codigo_empresa_destino) then
        raise exception 'Empresa destino % inválida.', p_codigo_empresa_destino using errcode = 'P0001';
    end if;
    select nullif(trim(sq_pedido), '') into v_seq from nuvra_ven.parametros
     where codigo_empresa = p_codigo_empresa_destino;
    v_seq := coalesce(v_seq, 'nuvra_ven.sq_pedido');
    if v_seq !~* '^[a-z_][a-z0-9_$]*(\.[a-z_][a-z0-9_$]*)?$' then
        raise exception 'Sequence % não existe!', v_seq using errcode = 'P0001';
    end if;
    v_novo := nextval(v_seq);
    insert into nuvra_ven.pedido
    select (jsonb_populate_record(null::nuvra_ven.pedido,
                to_jsonb(v_pedido) || jsonb_build_object('sequencial_pedido', v_novo,
                                                         'numero_pedido', v_novo,
                                                         'codigo_empresa', p_codigo_empresa_destino,
                                                         'sequencial_romaneio', null))).*;
    insert into nuvra_ven.item_pedido
    select (jsonb_populate_record(null::nuvra_ven.item_pedido,
                to_jsonb(i) || jsonb_build_object('sequencial_item_pedido',
                                                 nextval('nuvra_ven.sq_item_pedido'),
                                                 'sequencial_pedido', v_novo))).*
      from nuvra_ven.item_pedido i
     where i.sequencial_pedido = p_sequencial_pedido_origem
     order by i.sequencial_item_pedido;
    update nuvra_ven.pedido
       set situacao = 'C', data_cancelamento = localtimestamp(0)
     where sequencial_pedido = p_sequencial_pedido_origem;
    return v_novo;
end
$$;

------------------------------------------------------------------------------------------------------
-- Routing links and integration rows of an order
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_retorno_roteirizador_pedido start with 1000000000;
create table if not exists nuvra_ven.retorno_roteirizador_pedido (
    id_retorno_roteirizador_pedido  numeric primary key
        default nextval('nuvra_ven.sq_retorno_roteirizador_pedido'),
    id_retorno_roteirizador         numeric not null,
    sequencial_pedido               numeric not null,
    codigo_empresa                  numeric not null
);
create index if not exists ix_retorno_roteirizador_pedido
    on nuvra_ven.retorno_roteirizador_pedido (sequencial_pedido, codigo_empresa);

create sequence if not exists nuvra_ven.sq_pedido_integracao start with 1000000000;
create table if not exists nuvra_ven.pedido_integracao (
    id_pedido_integracao  numeric primary key default nextval('nuvra_ven.sq_pedido_integracao'),
    sequencial_pedido     numeric not null
);
create index if not exists ix_pedido_integracao_pedido on nuvra_ven.pedido_integracao (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- Sales availability of a day: per product, allocated to regions or sales teams
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_disponibilidade_venda start with 1000000000;
create table if not exists nuvra_ven.disponibilidade_venda (
    id_disponibilidade_venda  numeric primary key default nextval('nuvra_ven.sq_disponibilidade_venda'),
    codigo_empresa            numeric not null,
    data                      timestamp(0) not null
);
create index if not exists ix_disponibilidade_venda on nuvra_ven.disponibilidade_venda (codigo_empresa, data);

create sequence if not exists nuvra_ven.sq_disponibilidade_produto start with 1000000000;
create table if not exists nuvra_ven.disponibilidade_produto (
    id_disponibilidade_produto  numeric primary key default nextval('nuvra_ven.sq_disponibilidade_produto'),
    id_disponibilidade_venda    numeric not null references nuvra_ven.disponibilidade_venda,
    sequencial_produto          numeric not null
);
create index if not exists ix_disponibilidade_produto
    on nuvra_ven.disponibilidade_produto (id_disponibilidade_venda);

create sequence if not exists nuvra_ven.sq_disponibilidade_regiao start with 1000000000;
create table if not exists nuvra_ven.disponibilidade_regiao (
    id_disponibilidade_regiao   numeric primary key default nextval('nuvra_ven.sq_disponibilidade_regiao'),
    id_disponibilidade_produto  numeric not null references nuvra_ven.disponibilidade_produto,
    sequencial_regiao_venda     numeric not null,
    quantidade_inicial          numeric(15,3),
    quantidade_realocada        numeric(15,3),
    vendido                     numeric(15,3)
);
create index if not exists ix_disponibilidade_regiao
    on nuvra_ven.disponibilidade_regiao (id_disponibilidade_produto);

create sequence if not exists nuvra_ven.sq_disponibilidade_equipe_venda start with 1000000000;
create table if not exists nuvra_ven.disponibilidade_equipe_venda (
    id_disponibilidade_equipe_venda  numeric primary key
        default nextval('nuvra_ven.sq_disponibilidade_equipe_venda'),
    id_disponibilidade_produto       numeric not null references nuvra_ven.disponibilidade_produto,
    id_equipe_venda                  numeric not null,
    quantidade_inicial               numeric(15,3),
    quantidade_realocada             numeric(15,3),
    vendido                          numeric(15,3)
);
create index if not exists ix_disponibilidade_equipe_venda
    on nuvra_ven.disponibilidade_equipe_venda (id_disponibilidade_produto);

------------------------------------------------------------------------------------------------------
-- Overdue debts of a customer: receivables and returned cheques
------------------------------------------------------------------------------------------------------

alter table nuvra_fin.titulo_receber
    add column if not exists codigo_cliente        numeric,
    add column if not exists id_especie_cobranca   numeric,
    add column if not exists numero_documento      varchar(30),
    add column if not exists data_vencimento       timestamp(0),
    add column if not exists data_baixa            timestamp(0),
    add column if not exists codigo_empresa_local  numeric;
create index if not exists ix_titulo_receber_cliente on nuvra_fin.titulo_receber (codigo_cliente);

create table if not exists nuvra_fin.motivo_devolucao (
    id_motivo_devolucao  numeric primary key,
    descricao            varchar(60)
);

create sequence if not exists nuvra_fin.sq_cheque_pre start with 1000000000;
create table if not exists nuvra_fin.cheque_pre (
    id_cheque_pre         numeric primary key default nextval('nuvra_fin.sq_cheque_pre'),
    codigo_cliente        numeric not null,
    numero                numeric,
    vencimento            timestamp(0),
    valor                 numeric(15,2),
    data_baixa            timestamp(0),
    codigo_empresa_local  numeric
);
create index if not exists ix_cheque_pre_cliente on nuvra_fin.cheque_pre (codigo_cliente);

-- TIPO 2: the cheque came back, for the reason given.
create sequence if not exists nuvra_fin.sq_movimento_cheque_pre start with 1000000000;
create table if not exists nuvra_fin.movimento_cheque_pre (
    id_movimento_cheque_pre  numeric primary key default nextval('nuvra_fin.sq_movimento_cheque_pre'),
    id_cheque_pre            numeric not null references nuvra_fin.cheque_pre,
    tipo                     numeric(1) not null,
    id_motivo_devolucao      numeric
);
create index if not exists ix_movimento_cheque_pre on nuvra_fin.movimento_cheque_pre (id_cheque_pre);
