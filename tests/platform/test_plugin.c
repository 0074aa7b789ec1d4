/* Loaded at run time by the library tests. */

int qd_test_plugin_answer(void)
{
    return 42;
}

int qd_test_plugin_add(int a, int b)
{
    return a + b;
}
