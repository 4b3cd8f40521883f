INSERT INTO TMOTIVOS_ADVERTENCIA (TDESCRICAO, TADVERTIDO_QUANTO, TFATO_GERADOR, NSUSPENDER_APOS_ADVERTENCIAS,
    NCHARTIGO_CLT, NQTD_DIAS_SUSPENSAO, TEXTENSO_DIAS_SUSPENSAO)
SELECT 'Desídia', 'a(s) falta(s) praticada(s)',
    'Faltas ao trabalho sem justificativa, caracterizando desídia no desempenho das funções (art. 482, alínea "e", da CLT).',
    4, A.CHAVE, 5, 'Cinco'
  FROM TARTIGOS_CLT A WHERE A.TDESCRICAO = 'Art. 482'
