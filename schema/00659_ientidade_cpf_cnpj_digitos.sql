EXECUTE BLOCK AS
BEGIN
  /* One person per CPF/CNPJ, whatever punctuation was typed. A database that
     already holds the same digits on several rows keeps them: they are listed
     in TREPETIDOS_ATUALIZACAO for the operator to settle, and the index is
     created once they are (see the README). A value shared by hundreds of
     rows (a placeholder CPF) lists its first 100 keys and the count, so that
     no list outgrows the column and stops the upgrade. */
  IF (EXISTS (SELECT 1 FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS IS NOT NULL
              GROUP BY TCPF_CNPJ_NUMEROS HAVING COUNT(*) > 1)) THEN
    INSERT INTO TREPETIDOS_ATUALIZACAO (TINDICE, TVALOR, TCHAVES)
      SELECT 'IENTIDADE_CPF_CNPJ_DIGITOS', R.VALOR,
             CAST(LIST(R.CHAVE, ', ') AS VARCHAR(2000))
               || IIF(MAX(R.TOTAL) > 100, ' e mais ' || (MAX(R.TOTAL) - 100) || ' (' || MAX(R.TOTAL) || ' no total)', '')
        FROM (SELECT TCPF_CNPJ_NUMEROS VALOR, CHAVE,
                     ROW_NUMBER() OVER (PARTITION BY TCPF_CNPJ_NUMEROS ORDER BY CHAVE) N,
                     COUNT(*) OVER (PARTITION BY TCPF_CNPJ_NUMEROS) TOTAL
                FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS IS NOT NULL) R
       WHERE R.TOTAL > 1 AND R.N <= 100
       GROUP BY R.VALOR;
  ELSE
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX IENTIDADE_CPF_CNPJ_DIGITOS ON TENTIDADES (TCPF_CNPJ_NUMEROS)';
END
