EXECUTE BLOCK AS
BEGIN
  /* One receipt per supplier's invoice: the key is NULL for a receipt
     without an invoice number, and NULL keys never collide. Where two
     receipts already share an invoice the index is left out and the
     README says how to find and settle them. */
  IF (NOT EXISTS (SELECT 1 FROM TRECEBIMENTO_PRODUTOS WHERE NNUMERO_NOTA_FISCAL IS NOT NULL
                   GROUP BY NCHFORNECEDOR, NNUMERO_NOTA_FISCAL, NMODELO_NOTA_FISCAL, NSERIE_NOTA_FISCAL
                  HAVING COUNT(*) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX IRECEBIMENTO_NOTA_NUMERO ON TRECEBIMENTO_PRODUTOS COMPUTED BY (IIF(NNUMERO_NOTA_FISCAL IS NULL, NULL, COALESCE(NCHFORNECEDOR, 0) || ''/'' || NNUMERO_NOTA_FISCAL || ''/'' || COALESCE(NMODELO_NOTA_FISCAL, -1) || ''/'' || COALESCE(NSERIE_NOTA_FISCAL, -1)))';
END
