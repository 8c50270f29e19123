// The program the user starts: it only hands its arguments to the application library.
extern "C" int zedazRunApp(int argc, char** argv);

int main(int argc, char** argv)
{
    return zedazRunApp(argc, argv);
}
