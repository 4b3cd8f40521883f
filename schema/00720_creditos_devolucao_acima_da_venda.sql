/* The finished returns whose stored credit passes what their sale charged
   for the units they took back (a credit priced by the client before the
   credit came from the sale) are listed for the operator, one row each; no
   credit is rewritten: an abatement counts only what the sale charged. */
INSERT INTO TREPETIDOS_ATUALIZACAO (TTABELA, TINDICE, TVALOR, TCHAVES)
SELECT 'TDEVOLUCOES', 'CREDITO_DEVOLUCAO_ATE_A_VENDA',
       'crédito ' || REPLACE(CAST(CAST(X.CREDITO AS NUMERIC(18, 2)) AS VARCHAR(30)), '.', ',')
         || ' acima do vendido ' || REPLACE(CAST(CAST(X.VENDIDO AS NUMERIC(18, 2)) AS VARCHAR(30)), '.', ','),
       X.CHAVE
  FROM (SELECT D.CHAVE, SUM(COALESCE(I.NVALOR_TOTAL, 0)) CREDITO,
               SUM(CASE
                     WHEN COALESCE(I.NCHITEM_DOCORIGEM, 0) <> 0 THEN
                       COALESCE((SELECT COALESCE(V.NVALOR_TOTAL, 0) / V.NQUANTIDADE FROM TITENS_PEDIDO_VENDA V
                                  WHERE V.CHAVE = I.NCHITEM_DOCORIGEM AND V.NQUANTIDADE > 0), 0)
                         * COALESCE(I.NQUANTIDADE, 0)
                     WHEN D.NTIPODOCORIGEM = 12 AND COALESCE(D.NDOCORIGEM, 0) <> 0 THEN
                       COALESCE((SELECT MIN(COALESCE(V.NVALOR_TOTAL, 0) / V.NQUANTIDADE) FROM TITENS_PEDIDO_VENDA V
                                  WHERE V.NCHPEDIDO_VENDA = D.NDOCORIGEM AND V.NCHPRODUTO = I.NCHPRODUTO
                                    AND V.NQUANTIDADE > 0), 0)
                         * COALESCE(I.NQUANTIDADE, 0)
                     ELSE COALESCE(I.NVALOR_TOTAL, 0)
                   END) VENDIDO
          FROM TDEVOLUCOES D
          JOIN TITENS_DEVOLUCAO I ON I.NCHDEVOLUCAO = D.CHAVE
         WHERE COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1
         GROUP BY D.CHAVE) X
 WHERE X.CREDITO > X.VENDIDO + 0.01
