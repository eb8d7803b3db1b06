// The one source of the probe's core library; the probe is only configured, never built.
int probe()
{
    return 0;
}
